{ The Pascal host's tests of Plugin.TBP: the exports, every macro's answer, the plug-in's errors
  as EExternalException, reference counts, the floating-point state, TThread.Synchronize while
  the main thread is inside the plug-in, and loading over and over. The expected answers come
  from the table tbp_expected_answers writes (tests/e2e/expected_answers_win32.cpp), computed
  with the helpers and tables of the C++ end-to-end tests. }
unit TbpHostTests;

{$mode delphi}

interface

type
  TTestProcedure = procedure;
  TTestCase = record
    Name: string;
    Run: TTestProcedure;
  end;

{ Loads the answer table; the plug-in is loaded from PluginPath by each test. }
procedure PrepareTests(const PluginPath, AnswersPath: string);
{ Runs every test, printing each failure; the counts of tests passed and failed. }
procedure RunTests(out Passed, Failed: Integer);

implementation

uses
  Windows, SysUtils, Classes, TbpInterface, TbpProviders;

type
  TTexts = array of AnsiString;

  { One row of the answer table (see tests/e2e/expected_answers_win32.cpp). }
  TAnswerRow = record
    Check: AnsiString;
    Macro: AnsiString;
    Params: TTexts;
    Expected: TTexts;
  end;

  { What one macro call did. }
  TOutcome = record
    Completed: Boolean;
    Returned: Integer;
    Text: AnsiString;
    ResultCode: Integer;
    SetTextCalls: Integer;
    RaisedExternal: Boolean;
    PluginError: Boolean;
    ErrorText: AnsiString;
    OtherException: string;
    ResultReferencesLeft: Integer;
    ParamReferencesLeft: Integer;
    { References the plug-in held on the parameters while it asked for them. }
    ParamReferencesHeld: Integer;
    GetTextCalls: Integer;
    { The floating-point state just before the call and just after it. }
    ControlWordBefore, ControlWord: Word;
    MXCSRBefore, MXCSR: DWord;
  end;

const
  WatchdogMs = 30000;
  LoadCycles = 100;

var
  ThePluginPath: string;
  Answers: array of TAnswerRow;
  TableOutcomes: array of TOutcome;
  HostControlWord: Word;
  HostMXCSR: DWord;
  CaseFailures: Integer;

procedure Check(Condition: Boolean; const What: string);
begin
  if not Condition then
  begin
    WriteLn('    failed: ', What);
    Inc(CaseFailures);
  end;
end;

function Shown(const Text: AnsiString): string;
begin
  if Length(Text) > 60 then
    Result := '''' + Copy(Text, 1, 60) + '''...'
  else
    Result := '''' + Text + '''';
end;

{ ---- the answer table ---- }

function SplitText(const Text: AnsiString; const Separator: AnsiString): TTexts;
var
  Start, At: Integer;
begin
  Result := nil;
  Start := 1;
  repeat
    At := Pos(Separator, Copy(Text, Start, MaxInt));
    SetLength(Result, Length(Result) + 1);
    if At = 0 then
      Result[High(Result)] := Copy(Text, Start, MaxInt)
    else
    begin
      Result[High(Result)] := Copy(Text, Start, At - 1);
      Inc(Start, At - 1 + Length(Separator));
    end;
  until At = 0;
end;

{ A field of the table as it was before the table's escapes (\\, \t, \n, \r). }
function Unescaped(const Field: AnsiString): AnsiString;
var
  I: Integer;
begin
  Result := '';
  I := 1;
  while I <= Length(Field) do
  begin
    if (Field[I] = '\') and (I < Length(Field)) then
    begin
      Inc(I);
      case Field[I] of
        't': Result := Result + #9;
        'n': Result := Result + #10;
        'r': Result := Result + #13;
      else
        Result := Result + Field[I];
      end;
    end
    else
      Result := Result + Field[I];
    Inc(I);
  end;
end;

function ReadBytes(const Path: string): AnsiString;
var
  Stream: TFileStream;
begin
  Stream := TFileStream.Create(Path, fmOpenRead or fmShareDenyNone);
  try
    SetLength(Result, Stream.Size);
    if Result <> '' then
      Stream.ReadBuffer(Result[1], Length(Result));
  finally
    Stream.Free;
  end;
end;

procedure PrepareTests(const PluginPath, AnswersPath: string);
var
  Line, Fields: TTexts;
  I, J, Count: Integer;
  Row: TAnswerRow;
begin
  ThePluginPath := PluginPath;
  Line := SplitText(ReadBytes(AnswersPath), #10);
  for I := 0 to High(Line) do
  begin
    if Line[I] = '' then
      Continue;
    Fields := SplitText(Line[I], #9);
    Row.Check := Fields[0];
    Row.Macro := Fields[1];
    Count := StrToInt(Fields[2]);
    SetLength(Row.Params, Count);
    for J := 0 to Count - 1 do
      Row.Params[J] := Unescaped(Fields[3 + J]);
    SetLength(Row.Expected, Length(Fields) - 3 - Count);
    for J := 0 to High(Row.Expected) do
      Row.Expected[J] := Unescaped(Fields[3 + Count + J]);
    SetLength(Answers, Length(Answers) + 1);
    Answers[High(Answers)] := Row;
  end;
  if Length(Answers) = 0 then
    raise Exception.Create('the answer table ' + AnswersPath + ' is empty');
end;

{ The first row of the check and name given. }
function RowOf(const Check, Name: AnsiString): TAnswerRow;
var
  Row: TAnswerRow;
begin
  for Row in Answers do
    if (Row.Check = Check) and (Row.Macro = Name) then
      Exit(Row);
  raise Exception.Create('the answer table has no row for ' + Name);
end;

function ExportRow(const Name: AnsiString): TAnswerRow;
begin
  Result := RowOf('export', Name);
end;

{ A row of a macro call (not of another export). }
function IsMacroRow(const Row: TAnswerRow): Boolean;
begin
  Result := (Row.Check <> 'export') and (Row.Check <> 'setup');
end;

function IsDecimal(const Text: AnsiString): Boolean;
var
  C: AnsiChar;
begin
  Result := Text <> '';
  for C in Text do
    Result := Result and (C in ['0'..'9']);
end;

{ A plausible clock in whole MHz, as the C++ tests judge %CPU_FQ. }
function IsPlausibleClock(const Text: AnsiString): Boolean;
begin
  Result := IsDecimal(Text) and (Length(Text) <= 6) and (StrToInt(Text) > 50) and
    (StrToInt(Text) < 20000);
end;

{ A verse of the given stanza count: four lines a stanza, an empty line between stanzas, line
  feeds only, a full stop at the end. }
function IsVerse(const Text: AnsiString; Stanzas: Integer): Boolean;
var
  Lines: TTexts;
  I: Integer;
begin
  Result := (Text <> '') and (Text[Length(Text)] = '.') and (Pos(#13, Text) = 0);
  if not Result then
    Exit;
  Lines := SplitText(Text, #10);
  Result := Length(Lines) = 5 * Stanzas - 1;
  for I := 0 to High(Lines) do
    Result := Result and ((Lines[I] = '') = (I mod 5 = 4));
end;

{ ---- calls ---- }

{ Calls the macro with the given providers; the counts each provider has left taken are what
  it holds after the call beyond what it held before. }
function CallWith(Plugin: TTBPPlugin; const Macro: AnsiString;
  ResultProvider, ParamProvider: THostProvider): TOutcome;
var
  ResultRef, ParamRef: ITBPDataProvider;  // taken before the counts are read: no temporaries
  ResultBefore, ParamBefore: Integer;
begin
  Result := Default(TOutcome);
  ResultRef := ResultProvider;
  ParamRef := ParamProvider;
  ResultBefore := ResultProvider.RefCount;
  ParamBefore := ParamProvider.RefCount;
  Result.ControlWordBefore := Get8087CW;
  Result.MXCSRBefore := GetMXCSR;
  try
    Result.Returned := Plugin.Exec(Macro, ResultRef, ParamRef);
    Result.Completed := True;
  except
    on E: EExternalException do
    begin
      Result.RaisedExternal := True;
      Result.PluginError := IsPluginError(E);
      if Result.PluginError then
        Result.ErrorText := PluginErrorText(E);
    end;
    on E: Exception do
      Result.OtherException := E.ClassName + ': ' + E.Message;
  end;
  Result.ControlWord := Get8087CW;
  Result.MXCSR := GetMXCSR;
  Result.Text := ResultProvider.ResultText;
  Result.ResultCode := ResultProvider.ResultCode;
  Result.SetTextCalls := ResultProvider.SetTextCalls;
  Result.ResultReferencesLeft := ResultProvider.RefCount - ResultBefore;
  Result.ParamReferencesLeft := ParamProvider.RefCount - ParamBefore;
  Result.GetTextCalls := ParamProvider.GetTextCalls;
  if ParamProvider.GetTextCalls > 0 then
    Result.ParamReferencesHeld := ParamProvider.HighestRefCount - ParamBefore;
end;

function Call(Plugin: TTBPPlugin; const Macro: AnsiString; const Params: array of AnsiString): TOutcome;
var
  ResultProvider, ParamProvider: THostProvider;
  ResultRef, ParamRef: ITBPDataProvider;  // the host's own references, for the call's length
begin
  ResultProvider := THostProvider.Create([]);
  ResultRef := ResultProvider;
  ParamProvider := THostProvider.Create(Params);
  ParamRef := ParamProvider;
  Result := CallWith(Plugin, Macro, ResultProvider, ParamProvider);
end;

function Described(const Row: TAnswerRow): string;
var
  I: Integer;
begin
  Result := Row.Macro + '(';
  for I := 0 to High(Row.Params) do
  begin
    if I > 0 then
      Result := Result + ', ';
    Result := Result + Shown(Row.Params[I]);
  end;
  Result := Result + ')';
end;

{ Every macro row of the table, called once through one loaded plug-in; the tests below judge
  the outcomes, each from its side. }
procedure RunTableOnce;
var
  Plugin: TTBPPlugin;
  I: Integer;
begin
  if TableOutcomes <> nil then
    Exit;
  SetLength(TableOutcomes, Length(Answers));
  Plugin := TTBPPlugin.Create(ThePluginPath);
  try
    Plugin.Entries.Initialize;
    for I := 0 to High(Answers) do
      if IsMacroRow(Answers[I]) then
        TableOutcomes[I] := Call(Plugin, Answers[I].Macro, Answers[I].Params);
    Plugin.Entries.Finalize;
  finally
    Plugin.Free;
  end;
end;

{ ---- the tests ---- }

procedure TestExports;
var
  Plugin: TTBPPlugin;
  Entry: TTBPExport;
  ByName, ByOrdinal: Pointer;
  Names: TTexts;
  I: Integer;
  Buffer: array[0..127] of AnsiChar;
begin
  Plugin := TTBPPlugin.Create(ThePluginPath);
  try
    for Entry in TBPExportTable do
    begin
      ByName := GetProcAddress(Plugin.Handle, PAnsiChar(Entry.Name));
      ByOrdinal := GetProcAddress(Plugin.Handle, PAnsiChar(PtrUInt(Entry.Ordinal)));
      Check((ByName <> nil) and (ByName = ByOrdinal), Entry.Name + ' by name and by ordinal');
    end;
    Check(Plugin.Text(Plugin.Entries.GetName) = ExportRow('TBP_GetName').Expected[0], 'TBP_GetName');
    Check(Plugin.Text(Plugin.Entries.GetVersion) = ExportRow('TBP_GetVersion').Expected[0],
      'TBP_GetVersion');
    FillChar(Buffer, SizeOf(Buffer), $CC);
    Check(Plugin.Entries.GetVersion(@Buffer, 2) = 2, 'TBP_GetVersion copies at most the size');
    Check(Byte(Buffer[2]) = $CC, 'TBP_GetVersion writes no terminating zero');
    Names := SplitText(Plugin.Text(Plugin.Entries.GetMacroList), #10#13);
    Check(Length(Names) = Length(ExportRow('TBP_GetMacroList').Expected), 'TBP_GetMacroList count');
    for I := 0 to High(Names) do
      Check((I <= High(ExportRow('TBP_GetMacroList').Expected)) and
        (Names[I] = ExportRow('TBP_GetMacroList').Expected[I]), 'TBP_GetMacroList ' + Names[I]);
    Check(Plugin.Entries.GetStatus() = 0, 'TBP_GetStatus');
    Check(Plugin.Entries.NeedConfig() = 1, 'TBP_NeedConfig');
    Plugin.Entries.Initialize;
    Check(Plugin.Entries.GetInfo(nil, 0) > 0, 'TBP_GetInfo gives a page');
    Check(Length(Plugin.Text(Plugin.Entries.GetInfo)) = Plugin.Entries.GetInfo(nil, 0),
      'TBP_GetInfo copies what its size query said');
    Check(Plugin.Exec('RAM', nil, nil) = MacroResultCode, 'TBP_ExecMacro with no providers');
    Plugin.Entries.Finalize;
  finally
    Plugin.Free;
  end;
end;

procedure TestMacroAnswers;
var
  I, J: Integer;
  Row: TAnswerRow;
  Outcome: TOutcome;
  Asked: TStringList;
begin
  RunTableOnce;
  Asked := TStringList.Create;
  try
    for I := 0 to High(Answers) do
    begin
      Row := Answers[I];
      Outcome := TableOutcomes[I];
      if not IsMacroRow(Row) or (Row.Check = 'error') then
        Continue;
      Asked.Add(Row.Macro);
      Check(Outcome.Completed and (Outcome.Returned = MacroResultCode) and
        (Outcome.ResultCode = MacroResultCode) and (Outcome.SetTextCalls = 1),
        Described(Row) + ' completes with the result code' + Outcome.OtherException);
      if Row.Check = 'text' then
        Check(Outcome.Text = Row.Expected[0], Described(Row) + ' gave ' + Shown(Outcome.Text) +
          ', not ' + Shown(Row.Expected[0]))
      else if Row.Check = 'oneof' then
        Check((Outcome.Text = Row.Expected[0]) or (Outcome.Text = Row.Expected[1]),
          Described(Row) + ' gave ' + Shown(Outcome.Text))
      else if Row.Check = 'clock' then
        Check(IsPlausibleClock(Outcome.Text), Described(Row) + ' gave ' + Shown(Outcome.Text))
      else if Row.Check = 'verse' then
        Check(IsVerse(Outcome.Text, StrToInt(Row.Expected[0])),
          Described(Row) + ' gave ' + Shown(Outcome.Text))
      else
        Check(False, 'unknown check ' + Row.Check);
    end;
    { Every macro of the list is among them. }
    Row := ExportRow('TBP_GetMacroList');
    for J := 0 to High(Row.Expected) do
      Check(Asked.IndexOf(Row.Expected[J]) >= 0, 'no answer checked for ' + Row.Expected[J]);
  finally
    Asked.Free;
  end;
end;

procedure TestErrorsAsExternalExceptions;
var
  I, Errors: Integer;
  Outcome: TOutcome;
begin
  RunTableOnce;
  Errors := 0;
  for I := 0 to High(Answers) do
    if Answers[I].Check = 'error' then
    begin
      Inc(Errors);
      Outcome := TableOutcomes[I];
      Check(Outcome.RaisedExternal and Outcome.PluginError,
        Described(Answers[I]) + ' raises the plug-in''s EExternalException' + Outcome.OtherException);
      Check(Outcome.ErrorText = Answers[I].Expected[0],
        Described(Answers[I]) + ' error text ' + Shown(Outcome.ErrorText));
      Check(Outcome.SetTextCalls = 0, Described(Answers[I]) + ' hands over no result');
    end;
  Check(Errors > 0, 'the table has error rows');
end;

procedure TestReferenceCountsBalanced;
var
  I, Asking: Integer;
begin
  RunTableOnce;
  Asking := 0;
  for I := 0 to High(Answers) do
    if IsMacroRow(Answers[I]) then
    begin
      { The counts did move: the plug-in holds the parameters while it reads them. }
      if TableOutcomes[I].GetTextCalls > 0 then
      begin
        Inc(Asking);
        Check(TableOutcomes[I].ParamReferencesHeld > 0,
          Described(Answers[I]) + ' read its parameters holding no reference');
      end;
      Check((TableOutcomes[I].ResultReferencesLeft = 0) and (TableOutcomes[I].ParamReferencesLeft = 0),
        Format('%s left references taken: result %d, parameters %d', [Described(Answers[I]),
        TableOutcomes[I].ResultReferencesLeft, TableOutcomes[I].ParamReferencesLeft]));
    end;
  Check(Asking > 0, 'no call read a parameter');
end;

procedure TestFloatStateKept;
var
  I: Integer;
  Outcome: TOutcome;
begin
  RunTableOnce;
  for I := 0 to High(Answers) do
    if IsMacroRow(Answers[I]) then
    begin
      Outcome := TableOutcomes[I];
      Check((Outcome.ControlWord = Outcome.ControlWordBefore) and (Outcome.MXCSR = Outcome.MXCSRBefore),
        Format('%s left control word $%.4x, MXCSR $%.8x (before: $%.4x, $%.8x)', [Described(Answers[I]),
        Outcome.ControlWord, Outcome.MXCSR, Outcome.ControlWordBefore, Outcome.MXCSRBefore]));
      Check(Outcome.ControlWordBefore = HostControlWord, 'the host''s control word changed');
    end;
end;

type
  { Fails a provider's GetText with a Pascal exception. }
  TFailingGetText = class
    procedure Fail(Provider: THostProvider);
  end;

procedure TFailingGetText.Fail(Provider: THostProvider);
begin
  raise EProviderFault.Create('the host refuses the parameter');
end;

procedure TestProviderPascalException;
const
  { Where the provider fails: in GetText of the parameters, or in SetText of the result. }
  Cases: array[0..1] of record
    Macro: AnsiString;
    FailIn: string;
    Message: string;
  end = (
    (Macro: 'LYRIC'; FailIn: 'GetText'; Message: 'the host refuses the parameter'),
    (Macro: 'RAM'; FailIn: 'SetText'; Message: 'the host refuses the result'));
var
  Plugin: TTBPPlugin;
  Failing: TFailingGetText;
  ResultProvider, ParamProvider: THostProvider;
  ResultRef, ParamRef: ITBPDataProvider;
  I: Integer;
  Caught: string;
  ControlWordBefore, ControlWord: Word;
  MXCSRBefore, MXCSR: DWord;
begin
  Plugin := TTBPPlugin.Create(ThePluginPath);
  Failing := TFailingGetText.Create;
  try
    Plugin.Entries.Initialize;
    for I := Low(Cases) to High(Cases) do
    begin
      ResultProvider := THostProvider.Create([]);
      ResultRef := ResultProvider;
      ParamProvider := THostProvider.Create(['1']);
      ParamRef := ParamProvider;
      if Cases[I].FailIn = 'GetText' then
        ParamProvider.OnGetText := Failing.Fail
      else
        ResultProvider.FailSetText := True;
      Caught := '(nothing)';
      ControlWordBefore := Get8087CW;
      MXCSRBefore := GetMXCSR;
      try
        Plugin.Exec(Cases[I].Macro, ResultRef, ParamRef);
      except
        on E: EProviderFault do
          Caught := E.Message;
        on E: Exception do
          Caught := E.ClassName + ': ' + E.Message;
      end;
      ControlWord := Get8087CW;
      MXCSR := GetMXCSR;
      Check(Caught = Cases[I].Message, Cases[I].FailIn + ' failing: the host caught ' + Caught);
      Check((ResultProvider.RefCount = 1) and (ParamProvider.RefCount = 1),
        Format('%s failing: references left taken: result %d, parameters %d',
        [Cases[I].FailIn, ResultProvider.RefCount - 1, ParamProvider.RefCount - 1]));
      Check((ControlWord = ControlWordBefore) and (MXCSR = MXCSRBefore),
        Format('%s failing: control word $%.4x, MXCSR $%.8x (before: $%.4x, $%.8x)',
        [Cases[I].FailIn, ControlWord, MXCSR, ControlWordBefore, MXCSRBefore]));
      ResultRef := nil;
      ParamRef := nil;
    end;
    { The plug-in goes on. }
    Check(IsVerse(Call(Plugin, 'LYRIC', ['1']).Text, 1), 'LYRIC answers after the failures');
    Plugin.Entries.Finalize;
  finally
    Failing.Free;
    Plugin.Free;
  end;
end;

type
  { Ends the process when a test does not end within the bound: a hang shows as a failure, not
    as the test command's timeout. }
  TWatchdog = class(TThread)
  private
    FDone: THandle;
    FWhat: string;
  protected
    procedure Execute; override;
  public
    constructor Create(const What: string);
    destructor Destroy; override;
  end;

constructor TWatchdog.Create(const What: string);
begin
  FDone := CreateEvent(nil, True, False, nil);
  FWhat := What;
  inherited Create(False);
end;

destructor TWatchdog.Destroy;
begin
  SetEvent(FDone);
  inherited;  // waits for Execute
  CloseHandle(FDone);
end;

procedure TWatchdog.Execute;
begin
  if WaitForSingleObject(FDone, WatchdogMs) = WAIT_TIMEOUT then
  begin
    WriteLn('    failed: ', FWhat, ' did not end within ', WatchdogMs div 1000, ' s');
    WriteLn('FAILED: a hang');
    Flush(Output);
    ExitProcess(3);
  end;
end;

type
  { Answers the setup command's two boxes from another thread, as a user would: Cancel to the
    question, OK to the notice. Records their texts. }
  TBoxAnswerer = class(TThread)
  private
    FQuestionCaption, FNoticeCaption: AnsiString;
  protected
    procedure Execute; override;
  public
    QuestionText, NoticeText: AnsiString;
    constructor Create(const QuestionCaption, NoticeCaption: AnsiString);
  end;

constructor TBoxAnswerer.Create(const QuestionCaption, NoticeCaption: AnsiString);
begin
  FQuestionCaption := QuestionCaption;
  FNoticeCaption := NoticeCaption;
  inherited Create(False);
end;

{ The text of a message box. }
function BoxText(Box: HWND): AnsiString;
var
  Buffer: array[0..1023] of AnsiChar;
begin
  SetString(Result, PAnsiChar(@Buffer), GetDlgItemTextA(Box, $FFFF, @Buffer, SizeOf(Buffer)));
end;

{ The message box of that caption once it is shown with its text (a box still being made takes
  no answer); 0 after 30 s. }
function WaitForBox(const Caption: AnsiString): HWND;
var
  Attempt: Integer;
begin
  for Attempt := 1 to 1200 do
  begin
    Result := FindWindowA('#32770', PAnsiChar(Caption));
    if (Result <> 0) and IsWindowVisible(Result) and (BoxText(Result) <> '') then
      Exit;
    Sleep(25);
  end;
  Result := 0;
end;

procedure TBoxAnswerer.Execute;
var
  Box: HWND;
begin
  Box := WaitForBox(FQuestionCaption);
  if Box = 0 then
    Exit;
  QuestionText := BoxText(Box);
  PostMessageA(Box, WM_COMMAND, IDCANCEL, 0);
  Box := WaitForBox(FNoticeCaption);
  if Box = 0 then
    Exit;
  NoticeText := BoxText(Box);
  PostMessageA(Box, WM_COMMAND, IDOK, 0);
end;

{ The stored language: a registry value of the current user; False when there is none. }
function ReadStoredLanguage(const Key, Name: AnsiString; out Value: AnsiString): Boolean;
var
  Handle: HKEY;
  Size: DWORD;
begin
  Result := False;
  Value := '';
  if RegOpenKeyExA(HKEY_CURRENT_USER, PAnsiChar(Key), 0, KEY_READ, Handle) <> ERROR_SUCCESS then
    Exit;
  Size := 0;
  if RegQueryValueExA(Handle, PAnsiChar(Name), nil, nil, nil, @Size) = ERROR_SUCCESS then
  begin
    SetLength(Value, Size);
    Result := RegQueryValueExA(Handle, PAnsiChar(Name), nil, nil, PByte(PAnsiChar(Value)), @Size) = ERROR_SUCCESS;
    SetLength(Value, StrLen(PAnsiChar(Value)));
  end;
  RegCloseKey(Handle);
end;

{ Puts back what was stored (or removes the value when nothing was). }
procedure RestoreStoredLanguage(const Key, Name: AnsiString; Stored: Boolean; const Value: AnsiString);
var
  Handle: HKEY;
begin
  if RegOpenKeyExA(HKEY_CURRENT_USER, PAnsiChar(Key), 0, KEY_ALL_ACCESS, Handle) <> ERROR_SUCCESS then
    Exit;
  if Stored then
    RegSetValueExA(Handle, PAnsiChar(Name), 0, REG_SZ, PByte(PAnsiChar(Value)), Length(Value) + 1)
  else
    RegDeleteValueA(Handle, PAnsiChar(Name));
  RegCloseKey(Handle);
end;

procedure TestSetup;
var
  Row: TAnswerRow;
  Plugin: TTBPPlugin;
  Answerer: TBoxAnswerer;
  Watchdog: TWatchdog;
  Before, After: AnsiString;
  WasStored, Raised: Boolean;
begin
  Row := RowOf('setup', 'TBP_Setup');
  WasStored := ReadStoredLanguage(Row.Expected[4], Row.Expected[5], Before);
  Plugin := TTBPPlugin.Create(ThePluginPath);
  Watchdog := TWatchdog.Create('TBP_Setup with its boxes answered');
  try
    Plugin.Entries.Initialize;
    Answerer := TBoxAnswerer.Create(Row.Expected[0], Row.Expected[2]);
    Raised := False;
    try
      Plugin.Entries.Setup();
    except
      on E: Exception do
        Raised := True;
    end;
    Answerer.WaitFor;
    Check(not Raised, 'TBP_Setup raised an error');
    Check(Answerer.QuestionText = Row.Expected[1], 'the question box said ' + Shown(Answerer.QuestionText));
    Check(Answerer.NoticeText = Row.Expected[3], 'the notice box said ' + Shown(Answerer.NoticeText));
    Check(ReadStoredLanguage(Row.Expected[4], Row.Expected[5], After) and (After = Row.Expected[6]),
      'Cancel stored ' + Shown(After));
    Check(Call(Plugin, 'WA_TRACK', []).Text = Row.Expected[6], 'WA_TRACK after the setup');
    Answerer.Free;
    Plugin.Entries.Finalize;
  finally
    RestoreStoredLanguage(Row.Expected[4], Row.Expected[5], WasStored, Before);
    Watchdog.Free;
    Plugin.Free;
  end;
end;

type
  { A worker that calls the plug-in while the main thread is inside it; its provider waits for
    the main thread (TThread.Synchronize), which runs a macro call of its own there. }
  TSynchronizingWorker = class(TThread)
  private
    FPlugin: TTBPPlugin;
    FOutcome: TOutcome;
    FSynchronizedOnMain: Boolean;
    FMainAnswer: TOutcome;
    FFailure: string;
    procedure WaitForMainThread(Provider: THostProvider);
    procedure OnMainThread;
  protected
    procedure Execute; override;
  public
    constructor Create(Plugin: TTBPPlugin);
  end;

  { The main thread's parameter provider: starts the worker and serves TThread.Synchronize
    until the worker is done. }
  TMainThreadPump = class
    Worker: TSynchronizingWorker;
    Started: Boolean;
    procedure Pump(Provider: THostProvider);
  end;

constructor TSynchronizingWorker.Create(Plugin: TTBPPlugin);
begin
  FPlugin := Plugin;
  inherited Create(True);
end;

procedure TSynchronizingWorker.Execute;
var
  ResultProvider, ParamProvider: THostProvider;
  ResultRef, ParamRef: ITBPDataProvider;
begin
  try
    ResultProvider := THostProvider.Create([]);
    ResultRef := ResultProvider;
    ParamProvider := THostProvider.Create(['1']);
    ParamRef := ParamProvider;
    ParamProvider.OnGetText := WaitForMainThread;
    FOutcome := CallWith(FPlugin, 'LYRIC', ResultProvider, ParamProvider);
  except
    on E: Exception do
      FFailure := E.ClassName + ': ' + E.Message;
  end;
end;

procedure TSynchronizingWorker.WaitForMainThread(Provider: THostProvider);
begin
  if Provider.GetTextCalls = 1 then
    Synchronize(OnMainThread);
end;

procedure TSynchronizingWorker.OnMainThread;
begin
  FSynchronizedOnMain := GetCurrentThreadId = MainThreadID;
  FMainAnswer := Call(FPlugin, 'RAM', []);
end;

procedure TMainThreadPump.Pump(Provider: THostProvider);
begin
  if Started then
    Exit;
  Started := True;
  Worker.Start;
  while not Worker.Finished do
    CheckSynchronize(10);
end;

procedure TestSynchronizeInsideCall;
var
  Plugin: TTBPPlugin;
  Watchdog: TWatchdog;
  Pump: TMainThreadPump;
  ResultProvider, ParamProvider: THostProvider;
  ResultRef, ParamRef: ITBPDataProvider;
  Outcome: TOutcome;
begin
  Plugin := TTBPPlugin.Create(ThePluginPath);
  Pump := TMainThreadPump.Create;
  Watchdog := TWatchdog.Create('TThread.Synchronize inside a plug-in call');
  try
    Plugin.Entries.Initialize;
    Pump.Worker := TSynchronizingWorker.Create(Plugin);
    ResultProvider := THostProvider.Create([]);
    ResultRef := ResultProvider;
    ParamProvider := THostProvider.Create(['1']);
    ParamRef := ParamProvider;
    ParamProvider.OnGetText := Pump.Pump;
    Outcome := CallWith(Plugin, 'LYRIC', ResultProvider, ParamProvider);
    Pump.Worker.WaitFor;
    Check(Pump.Started, 'the main thread''s call asked for its parameter');
    Check(Outcome.Completed and IsVerse(Outcome.Text, 1), 'the main thread''s LYRIC gave ' +
      Shown(Outcome.Text) + Outcome.OtherException);
    Check(Pump.Worker.FFailure = '', 'the worker failed: ' + Pump.Worker.FFailure);
    Check(Pump.Worker.FOutcome.Completed and IsVerse(Pump.Worker.FOutcome.Text, 1),
      'the worker''s LYRIC gave ' + Shown(Pump.Worker.FOutcome.Text) + Pump.Worker.FOutcome.OtherException);
    Check(Pump.Worker.FSynchronizedOnMain, 'the synchronised method ran on the main thread');
    Check(Pump.Worker.FMainAnswer.Completed and
      (Pump.Worker.FMainAnswer.Text = RowOf('text', 'RAM').Expected[0]),
      'RAM from the synchronised method gave ' + Shown(Pump.Worker.FMainAnswer.Text));
    Check((Outcome.ResultReferencesLeft = 0) and (Outcome.ParamReferencesLeft = 0) and
      (Pump.Worker.FOutcome.ResultReferencesLeft = 0) and (Pump.Worker.FOutcome.ParamReferencesLeft = 0) and
      (Pump.Worker.FMainAnswer.ResultReferencesLeft = 0) and (Pump.Worker.FMainAnswer.ParamReferencesLeft = 0),
      'references balanced on every call');
    Plugin.Entries.Finalize;
  finally
    Watchdog.Free;
    Pump.Worker.Free;
    Pump.Free;
    Plugin.Free;
  end;
end;

procedure TestLoadUnloadCycles;
var
  Cycle, Failures: Integer;
  Plugin: TTBPPlugin;
  Outcome: TOutcome;
begin
  Failures := 0;
  for Cycle := 1 to LoadCycles do
  begin
    Plugin := TTBPPlugin.Create(ThePluginPath);
    try
      Plugin.Entries.Initialize;
      { Every other cycle ends its call with the plug-in's error. }
      if Odd(Cycle) then
      begin
        Outcome := Call(Plugin, 'LYRIC', ['1']);
        if not (Outcome.Completed and IsVerse(Outcome.Text, 1)) then
          Inc(Failures);
      end
      else
      begin
        Outcome := Call(Plugin, 'LYRIC', ['x']);
        if not Outcome.PluginError then
          Inc(Failures);
      end;
      Plugin.Entries.Finalize;
    finally
      Plugin.Free;
    end;
  end;
  Check(Failures = 0, Format('%d of %d cycles went wrong', [Failures, LoadCycles]));
  Check(GetModuleHandle(PChar(ExtractFileName(ThePluginPath))) = 0, 'the plug-in is unloaded at the end');
end;

procedure TestHostControlWord;
begin
  { Set8087CW($1332) at start. The processor reads the reserved bit 6 back set ($1372); qemu-user
    reads it as written. }
  Check((HostControlWord and not $0040) = $1332, Format('control word $%.4x', [HostControlWord]));
end;

const
  Tests: array[0..9] of TTestCase = (
    (Name: 'the ten exports by the host''s declarations'; Run: TestExports),
    (Name: 'TBP_Setup, its boxes answered as a user would'; Run: TestSetup),
    (Name: 'every macro answers as the C++ tests expect'; Run: TestMacroAnswers),
    (Name: 'integer and date errors arrive as EExternalException with their text';
      Run: TestErrorsAsExternalExceptions),
    (Name: 'reference counts balanced after every call'; Run: TestReferenceCountsBalanced),
    (Name: 'a provider''s Pascal exception reaches the host, counts balanced';
      Run: TestProviderPascalException),
    (Name: 'control word and MXCSR as the host set them after every macro'; Run: TestFloatStateKept),
    (Name: 'TThread.Synchronize while the main thread is inside a plug-in call';
      Run: TestSynchronizeInsideCall),
    (Name: '100 load/unload cycles'; Run: TestLoadUnloadCycles),
    (Name: 'the control word as a Delphi program sets it'; Run: TestHostControlWord));

procedure RunTests(out Passed, Failed: Integer);
var
  Test: TTestCase;
begin
  HostControlWord := Get8087CW;
  HostMXCSR := GetMXCSR;
  WriteLn(Format('host: control word $%.4x, MXCSR $%.8x, %d-bit', [HostControlWord, HostMXCSR,
    SizeOf(Pointer) * 8]));
  Passed := 0;
  Failed := 0;
  for Test in Tests do
  begin
    CaseFailures := 0;
    try
      Test.Run;
    except
      on E: Exception do
        Check(False, 'unexpected ' + E.ClassName + ': ' + E.Message);
    end;
    if CaseFailures = 0 then
    begin
      WriteLn('ok      ', Test.Name);
      Inc(Passed);
    end
    else
    begin
      WriteLn('FAILED  ', Test.Name);
      Inc(Failed);
    end;
    Flush(Output);
  end;
end;

end.
