{ A host of Plugin.TBP written as a Delphi application would be: runs the tests and prints
  "N passed, M failed"; the exit code is non-zero when a test failed.
    TbpPascalHost PLUGIN_PATH ANSWERS_FILE }
program TbpPascalHost;

{$mode delphi}
{$apptype console}

uses
  SysUtils, TbpHostTests;

var
  Passed, Failed: Integer;
begin
  { The control word a Delphi program runs with. }
  Set8087CW($1332);
  if ParamCount <> 2 then
  begin
    WriteLn('usage: TbpPascalHost PLUGIN_PATH ANSWERS_FILE');
    Halt(2);
  end;
  PrepareTests(ParamStr(1), ParamStr(2));
  RunTests(Passed, Failed);
  WriteLn(Passed, ' passed, ', Failed, ' failed');
  if Failed > 0 then
    Halt(1);
end.
