// winrelay: starts a program with a Windows anonymous pipe as its standard input
// and copies the relay's own standard input into that pipe, byte for byte.
//
//   winrelay.exe PROGRAM [ARGUMENTS...]
//
// Under Wine a program started from Linux with a pipe as standard input sees a
// Unix pipe, on which PeekNamedPipe and GetConsoleMode fail. A GUI on Windows gives
// the engine a real Windows pipe; the relay puts that between a test and the engine.
// Standard output and standard error are passed through unchanged. The relay ends
// when the program ends, with its exit status.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

HANDLE pipeWriteEnd;

// The relay's command line without its own program name: the program's command line.
const wchar_t* programCommandLine() {
  const wchar_t* text = GetCommandLineW();
  if (*text == L'"') {
    text = std::wcschr(text + 1, L'"');
    if (text == nullptr) return L"";
    ++text;
  } else {
    while (*text != L'\0' && *text != L' ' && *text != L'\t') ++text;
  }
  while (*text == L' ' || *text == L'\t') ++text;
  return text;
}

// What a pipe holds: a burst that a test writes in one go reaches the program in one go.
const DWORD PIPE_SIZE = 65536;

// Copies standard input into the pipe until either ends, then closes the pipe.
DWORD WINAPI copyInput(void*) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  static char buffer[PIPE_SIZE];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    DWORD put = 0;
    if (!WriteFile(pipeWriteEnd, buffer, got, &put, nullptr) || put != got) break;
  }
  CloseHandle(pipeWriteEnd);
  return 0;
}

}  // namespace

int main() {
  const int failure = 127;
  const wchar_t* commandLine = programCommandLine();
  if (*commandLine == L'\0') {
    fputws(L"usage: winrelay.exe PROGRAM [ARGUMENTS...]\n", stderr);
    return failure;
  }
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE pipeReadEnd;
  if (!CreatePipe(&pipeReadEnd, &pipeWriteEnd, &inheritable, PIPE_SIZE) ||
      !SetHandleInformation(pipeWriteEnd, HANDLE_FLAG_INHERIT, 0)) {
    fputws(L"winrelay: cannot create the pipe\n", stderr);
    return failure;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipeReadEnd;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION program = {};
  // CreateProcessW may write into the command line it is given, so pass a copy.
  static wchar_t commandCopy[32768];
  wcsncpy(commandCopy, commandLine, sizeof commandCopy / sizeof commandCopy[0] - 1);
  if (!CreateProcessW(nullptr, commandCopy, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &program)) {
    fwprintf(stderr, L"winrelay: cannot start %ls (error %lu)\n", commandLine, GetLastError());
    return failure;
  }
  CloseHandle(pipeReadEnd);
  CloseHandle(program.hThread);
  // The copier may stay blocked on the relay's input after the program has ended,
  // so the relay waits for the program, not for the copier.
  CreateThread(nullptr, 0, copyInput, nullptr, 0, nullptr);
  WaitForSingleObject(program.hProcess, INFINITE);
  DWORD status = failure;
  GetExitCodeProcess(program.hProcess, &status);
  return static_cast<int>(status);
}
