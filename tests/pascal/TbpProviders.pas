{ The host's data providers: Pascal objects behind the plug-in's interface, reference counted
  by the compiler (TInterfacedObject), with a record of what the plug-in did with them. }
unit TbpProviders;

{$mode delphi}

interface

uses
  SysUtils, TbpInterface;

type
  THostProvider = class;
  { Called at every GetText, before the parameter is handed out: a host's own work there
    (pumping its main thread's queue, or failing). }
  TGetTextEvent = procedure(Provider: THostProvider) of object;

  { The parameters for GetText, the result from SetText. }
  THostProvider = class(TInterfacedObject, ITBPDataProvider)
  private
    FParams: array of AnsiString;
    FResultText: AnsiString;
    FResultCode: Integer;
    FSetTextCalls: Integer;
    FGetTextCalls: Integer;
    FOnGetText: TGetTextEvent;
    FFailSetText: Boolean;
    FHighestRefCount: Integer;
    procedure NoteRefCount;
  public
    constructor Create(const Params: array of AnsiString);
    function GetText(Index: Integer; Buffer: PAnsiChar; BufferSize: Integer): Integer; stdcall;
    function SetText(Code: Integer; Text: PAnsiChar; TextLength: Integer): Integer; stdcall;
    procedure Reserved1; stdcall;
    procedure Reserved2; stdcall;
    procedure Reserved3; stdcall;
    procedure Reserved4; stdcall;
    procedure Reserved5; stdcall;
    property ResultText: AnsiString read FResultText;
    property ResultCode: Integer read FResultCode;
    property SetTextCalls: Integer read FSetTextCalls;
    property GetTextCalls: Integer read FGetTextCalls;
    { The most references held at a GetText or SetText: the plug-in's show there. }
    property HighestRefCount: Integer read FHighestRefCount;
    property OnGetText: TGetTextEvent read FOnGetText write FOnGetText;
    { SetText raises EProviderFault instead of taking the result. }
    property FailSetText: Boolean read FFailSetText write FFailSetText;
  end;

  { The Pascal exception a failing provider raises through the plug-in's frames. }
  EProviderFault = class(Exception);

implementation

constructor THostProvider.Create(const Params: array of AnsiString);
var
  I: Integer;
begin
  inherited Create;
  SetLength(FParams, Length(Params));
  for I := 0 to High(Params) do
    FParams[I] := Params[I];
end;

procedure THostProvider.NoteRefCount;
begin
  if RefCount > FHighestRefCount then
    FHighestRefCount := RefCount;
end;

function THostProvider.GetText(Index: Integer; Buffer: PAnsiChar; BufferSize: Integer): Integer; stdcall;
var
  Param: AnsiString;
begin
  Inc(FGetTextCalls);
  NoteRefCount;
  if Assigned(FOnGetText) then
    FOnGetText(Self);
  if (Index < 0) or (Index > High(FParams)) then
    Exit(0);
  Param := FParams[Index];
  Result := Length(Param);
  if Buffer = nil then
    Exit;
  if BufferSize < Result then
    Result := BufferSize;
  if Result < 0 then
    Result := 0;
  if Result > 0 then
    Move(PAnsiChar(Param)^, Buffer^, Result);
end;

function THostProvider.SetText(Code: Integer; Text: PAnsiChar; TextLength: Integer): Integer; stdcall;
begin
  Inc(FSetTextCalls);
  NoteRefCount;
  if FFailSetText then
    raise EProviderFault.Create('the host refuses the result');
  FResultCode := Code;
  if (Text = nil) or (TextLength <= 0) then
    FResultText := ''
  else
    SetString(FResultText, Text, TextLength);
  Result := 0;
end;

procedure THostProvider.Reserved1; stdcall; begin end;
procedure THostProvider.Reserved2; stdcall; begin end;
procedure THostProvider.Reserved3; stdcall; begin end;
procedure THostProvider.Reserved4; stdcall; begin end;
procedure THostProvider.Reserved5; stdcall; begin end;

end.
