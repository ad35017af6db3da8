{ The plug-in interface as a Delphi host declares it (from common/tbp_interface.hpp): the data
  provider, the ten exports with their stdcall types, the result code and the structured
  exception that carries the plug-in's error; and a loaded plug-in with its exports. }
unit TbpInterface;

{$mode delphi}

interface

uses
  Windows, SysUtils;

const
  MacroResultCode = 213213;
  HostErrorCode = $E0544250;
  HostErrorArgumentCount = 2;
  HostErrorTextAddress = 0;
  HostErrorTextLength = 1;

type
  { The host's object; the plug-in calls AddRef, Release, GetText and SetText. Only the order
    of the operations is binding. }
  ITBPDataProvider = interface(IUnknown)
    ['{9DD91B89-A551-4180-8A81-2CCF584CD4BF}']
    { Parameter Index (from 0) into Buffer; with no buffer, the parameter's length. }
    function GetText(Index: Integer; Buffer: PAnsiChar; BufferSize: Integer): Integer; stdcall;
    { The macro's result text, with the result code. }
    function SetText(Code: Integer; Text: PAnsiChar; TextLength: Integer): Integer; stdcall;
    procedure Reserved1; stdcall;
    procedure Reserved2; stdcall;
    procedure Reserved3; stdcall;
    procedure Reserved4; stdcall;
    procedure Reserved5; stdcall;
  end;

  TTBPProcedure = procedure; stdcall;
  TTBPNumber = function: Integer; stdcall;
  { Copies a text into the buffer (no terminating zero); with no buffer, the text's length. }
  TTBPText = function(Buffer: PAnsiChar; Size: Integer): Integer; stdcall;
  TTBPExecMacro = function(Name: PAnsiChar; NameLength: Integer;
    const ResultProvider, ParamProvider: ITBPDataProvider): Integer; stdcall;

  TTBPExports = record
    Initialize: TTBPProcedure;
    GetVersion: TTBPText;
    GetStatus: TTBPNumber;
    GetName: TTBPText;
    GetMacroList: TTBPText;
    GetInfo: TTBPText;
    Setup: TTBPNumber;
    NeedConfig: TTBPNumber;
    Finalize: TTBPProcedure;
    ExecMacro: TTBPExecMacro;
  end;

  TTBPExport = record
    Ordinal: Integer;
    Name: AnsiString;
  end;

const
  { The ten exports, by ordinal, in the order of TTBPExports. }
  TBPExportTable: array[0..9] of TTBPExport = (
    (Ordinal: 1; Name: 'TBP_Initialize'), (Ordinal: 2; Name: 'TBP_GetVersion'),
    (Ordinal: 3; Name: 'TBP_GetStatus'), (Ordinal: 4; Name: 'TBP_GetName'),
    (Ordinal: 5; Name: 'TBP_GetMacroList'), (Ordinal: 6; Name: 'TBP_GetInfo'),
    (Ordinal: 7; Name: 'TBP_Setup'), (Ordinal: 8; Name: 'TBP_NeedConfig'),
    (Ordinal: 9; Name: 'TBP_Finalize'), (Ordinal: 10; Name: 'TBP_ExecMacro'));

type
  ETBPLoadError = class(Exception);

  { A loaded plug-in: LoadLibrary, and every export by name; FreeLibrary when freed. }
  TTBPPlugin = class
  private
    FHandle: HMODULE;
    FEntries: TTBPExports;
  public
    constructor Create(const Path: string);
    destructor Destroy; override;
    { The macro call: the name's bytes and the two providers. }
    function Exec(const Macro: AnsiString; const ResultProvider, ParamProvider: ITBPDataProvider): Integer;
    { A text export's whole text: the size query, then the copy. }
    function Text(Query: TTBPText): AnsiString;
    property Handle: HMODULE read FHandle;
    property Entries: TTBPExports read FEntries;
  end;

{ The plug-in's message when E is its error (code, flags and argument count as declared). }
function IsPluginError(E: EExternalException): Boolean;
function PluginErrorText(E: EExternalException): AnsiString;

implementation

constructor TTBPPlugin.Create(const Path: string);
var
  Slots: array[0..9] of PPointer;
  I: Integer;
begin
  inherited Create;
  FHandle := LoadLibrary(PChar(Path));
  if FHandle = 0 then
    raise ETBPLoadError.CreateFmt('cannot load %s (error %d)', [Path, GetLastError]);
  Slots[0] := @@FEntries.Initialize;
  Slots[1] := @@FEntries.GetVersion;
  Slots[2] := @@FEntries.GetStatus;
  Slots[3] := @@FEntries.GetName;
  Slots[4] := @@FEntries.GetMacroList;
  Slots[5] := @@FEntries.GetInfo;
  Slots[6] := @@FEntries.Setup;
  Slots[7] := @@FEntries.NeedConfig;
  Slots[8] := @@FEntries.Finalize;
  Slots[9] := @@FEntries.ExecMacro;
  for I := Low(TBPExportTable) to High(TBPExportTable) do
  begin
    Slots[I]^ := GetProcAddress(FHandle, PAnsiChar(TBPExportTable[I].Name));
    if Slots[I]^ = nil then
      raise ETBPLoadError.CreateFmt('%s has no export %s', [Path, TBPExportTable[I].Name]);
  end;
end;

destructor TTBPPlugin.Destroy;
begin
  if FHandle <> 0 then
    FreeLibrary(FHandle);
  inherited;
end;

function TTBPPlugin.Exec(const Macro: AnsiString; const ResultProvider, ParamProvider: ITBPDataProvider): Integer;
begin
  Result := FEntries.ExecMacro(PAnsiChar(Macro), Length(Macro), ResultProvider, ParamProvider);
end;

function TTBPPlugin.Text(Query: TTBPText): AnsiString;
begin
  SetLength(Result, Query(nil, 0));
  if Result <> '' then
    SetLength(Result, Query(PAnsiChar(Result), Length(Result)));
end;

function IsPluginError(E: EExternalException): Boolean;
var
  Rec: PExceptionRecord;  { the Windows unit's, as EExternal declares it }
begin
  Rec := E.ExceptionRecord;
  Result := (Rec^.ExceptionCode = HostErrorCode) and
    (Rec^.ExceptionFlags and EXCEPTION_NONCONTINUABLE <> 0) and
    (Rec^.NumberParameters = HostErrorArgumentCount);
end;

function PluginErrorText(E: EExternalException): AnsiString;
var
  Rec: PExceptionRecord;  { the Windows unit's, as EExternal declares it }
begin
  Rec := E.ExceptionRecord;
  SetString(Result, PAnsiChar(Rec^.ExceptionInformation[HostErrorTextAddress]),
    PtrUInt(Rec^.ExceptionInformation[HostErrorTextLength]));
end;

end.
