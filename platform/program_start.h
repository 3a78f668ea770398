#pragma once
#include <string>
#include <vector>

namespace platform {

// What a program does first. Returns its arguments after the program's name
// in UTF-8, the form every text and path takes inside the program: on
// Windows they come from the wide command line, so a name in any script
// arrives whatever the system's code page. On Windows it also has the
// console show what the program prints as UTF-8 (its code page is given back
// at the end), and drops a TZ that the C runtime cannot read (a zone name
// such as Asia/Taipei, which it would silently take as UTC), so that local
// time is the system's zone's, for the C runtime and Qt alike.
std::vector<std::string> StartProgram(int argc, char** argv);

// What a program does last, with the code main is to return: on Windows the
// process ends here, once what it printed is written out and the console's
// code page is given back, without running the exit code of the DLLs it
// loaded (program_start_win32.cpp says why); elsewhere it returns the code.
int EndProgram(int code);

// Windows only: the folder that holds the program's file, in UTF-8.
std::string ProgramFolder();

}  // namespace platform
