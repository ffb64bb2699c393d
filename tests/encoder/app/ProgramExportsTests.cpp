// The program's dynamic symbol table: the socket notification window's procedure under its C++ name, and
// nothing else of the program (no library function it happens to contain, no linker symbol).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ExportedNames.h"

namespace {

TEST(ProgramExports, TheNotificationWindowProcedureIsTheOnlyExport) {
    std::set<std::string> names;
    std::string error;
    ASSERT_TRUE(ExportedNames(QD_ENCODER_PROGRAM, names, error)) << error;
    // CAsyncSockN::AsyncNotifyProc(plat::HWND__*, unsigned int, unsigned long, long)
    EXPECT_EQ(names, std::set<std::string>{"_ZN11CAsyncSockN15AsyncNotifyProcEPN4plat6HWND__Ejml"});
}

} // namespace
