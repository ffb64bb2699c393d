/*
 * Tests the layer that loads plug-in modules through Windows-style calls. The tests expect
 * LoadLibraryA to take a ".dll" name in any letter case and open the matching ".so" in the
 * directory named by QD_PLUGIN_DIR, and GetSystemDirectory to report that directory. Each test
 * sets QD_PLUGIN_DIR through ScopedEnv, so its value is restored when the test ends. Other tests
 * check that exports are bound as a whole table or not at all, and that a module's window classes
 * are unregistered when it is freed. They also check that loads never come from the current
 * directory, a relative plug-in directory, a FIFO or a directory, and how FindFirstFile matches
 * and orders names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FifoWait.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "plat/find_file.h"
#include "plat/message_queue.h"
#include "plat/module.h"

using namespace plat;

namespace {

using NameFn = int (*)(char*, int);

TEST(Modules, LoadsByDllNameFromThePluginDirectory) {
    ScopedEnv dir("QD_PLUGIN_DIR", QD_TEST_MODULE_DIR);
    char system[MAX_PATH];
    // On success GetSystemDirectory returns the length without the terminator, so it must equal
    // the length of the directory that was set.
    ASSERT_EQ(GetSystemDirectory(system, sizeof system), std::strlen(QD_TEST_MODULE_DIR));
    EXPECT_STREQ(system, QD_TEST_MODULE_DIR);

    // Three spellings must reach the same file: a plain name, the same name in upper case, and an
    // absolute path with a mixed-case extension.
    for (const char* name : {"plattest_module.dll", "PLATTEST_MODULE.DLL", QD_TEST_MODULE_DIR "/plattest_module.Dll"}) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        auto fn = reinterpret_cast<NameFn>(GetProcAddress(module, "Compression_Name"));
        ASSERT_NE(fn, nullptr);
        char text[32];
        EXPECT_EQ(fn(text, sizeof text), 7);
        EXPECT_STREQ(text, "Test module");
        // A name the module does not export gives null, not an error.
        EXPECT_EQ(GetProcAddress(module, "InitEncoder"), nullptr); // a missing export
        char path[MAX_PATH];
        EXPECT_GT(GetModuleFileName(module, path, sizeof path), 0u);
        // The path reported is the ".so" that was actually opened, not the ".dll" name that was
        // asked for.
        EXPECT_TRUE(std::string(path).ends_with("/plattest_module.so")) << path;
        EXPECT_TRUE(FreeLibrary(module));
    }
}

// A stale value in a slot, to show that a failed binding leaves none behind.
int Stale(char*, int) { return -1; }

// BindExports either fills every required slot or leaves every slot null, and it names the first
// required export it could not find.
TEST(Modules, BindsEveryExportOfATableOrNone) {
    ScopedEnv dir("QD_PLUGIN_DIR", QD_TEST_MODULE_DIR);
    HMODULE module = LoadLibraryA("plattest_module.dll");
    ASSERT_NE(module, nullptr);
    // The module lacks InitEncoder; each case asks for it differently, between two names it has.
    enum class Absent { NotAsked, Required, Optional };
    struct Case {
        const char* what;
        Absent absent;
        bool bound;
    };
    for (const Case& c : {Case{"all present", Absent::NotAsked, true}, Case{"one missing", Absent::Required, false},
                          Case{"an optional one missing", Absent::Optional, true}}) {
        // Each slot starts as Stale, so a slot that BindExports never touched can be told apart
        // from one it set to null.
        NameFn name = Stale;
        NameFn initEncoder = Stale;
        NameFn last = Stale;
        // The table lists Compression_Name, then possibly InitEncoder, then RegisterModuleClass. A
        // missing name in the middle forces a failed bind to undo the slot before it and to leave
        // the slot after it empty.
        std::vector<Export> table{ExportSlot("Compression_Name", name)};
        if (c.absent != Absent::NotAsked) {
            table.push_back(ExportSlot("InitEncoder", initEncoder, c.absent == Absent::Optional));
        }
        table.push_back(ExportSlot("RegisterModuleClass", last));
        const char* missing = nullptr;
        EXPECT_EQ(BindExports(module, table, &missing), c.bound) << c.what;
        if (c.bound) {
            EXPECT_EQ(missing, nullptr) << c.what;
            EXPECT_EQ(name, reinterpret_cast<NameFn>(GetProcAddress(module, "Compression_Name"))) << c.what;
            EXPECT_EQ(last, reinterpret_cast<NameFn>(GetProcAddress(module, "RegisterModuleClass"))) << c.what;
            // An absent optional export is bound as null. When InitEncoder is not in the table,
            // its slot keeps Stale.
            EXPECT_EQ(initEncoder, c.absent == Absent::NotAsked ? Stale : nullptr) << c.what;
            // ClearExports sets every slot in the table to null.
            ClearExports(table);
        } else {
            EXPECT_STREQ(missing, "InitEncoder") << c.what;
        }
        // Nothing left behind, whether the binding failed or its table was cleared.
        EXPECT_EQ(name, nullptr) << c.what;
        EXPECT_EQ(last, nullptr) << c.what;
        EXPECT_EQ(initEncoder, c.absent == Absent::NotAsked ? Stale : nullptr) << c.what;
    }
    EXPECT_TRUE(FreeLibrary(module));
}

// The second round registers the same class name again, which would fail if the first round's
// class were still registered after FreeLibrary.
TEST(Modules, AModulesWindowClassesGoWithItSoThatItCanBeLoadedAgain) {
    ScopedEnv dir("QD_PLUGIN_DIR", QD_TEST_MODULE_DIR);
    using RegisterFn = ATOM (*)();
    for (int round = 0; round < 2; ++round) {
        HMODULE module = LoadLibraryA("plattest_module.dll");
        ASSERT_NE(module, nullptr);
        auto registerClass = reinterpret_cast<RegisterFn>(GetProcAddress(module, "RegisterModuleClass"));
        ASSERT_NE(registerClass, nullptr);
        EXPECT_NE(registerClass(), 0) << "round " << round;
        HWND w = CreateWindowEx(0, "TestModuleClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        // The reply of 42 comes from the module's window procedure, so the window really uses the
        // module's class.
        EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 42);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_FALSE(IsWindow(w)); // its procedure is gone
    }
}

TEST(Modules, NeverLoadsFromTheCurrentDirectoryOrByRelativePath) {
    // empty serves as the plug-in directory, so nothing can be found there; cwd holds a copy of
    // the module that the loader must not pick up.
    TempDir empty, cwd;
    ScopedEnv dir("QD_PLUGIN_DIR", empty.Path());
    std::filesystem::copy_file(QD_TEST_MODULE_DIR "/plattest_module.so", cwd.File("plattest_module.so"));
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_TRUE(SetCurrentDirectory(cwd.Path().c_str()));
    EXPECT_EQ(LoadLibraryA("plattest_module.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("./plattest_module.dll"), nullptr);
    // A name that exists nowhere fails the same way as the refused names.
    EXPECT_EQ(LoadLibraryA("missing.dll"), nullptr);
    char current[MAX_PATH];
    // GetCurrentDirectory returns the length without the terminator. The comparison goes through
    // canonical because the temporary path may run through symbolic links.
    EXPECT_EQ(GetCurrentDirectory(sizeof current, current), std::filesystem::canonical(cwd.Path()).string().size());
    // When the buffer is too small, the call returns the size it needs, terminator included: the
    // length plus one.
    EXPECT_EQ(GetCurrentDirectory(3, current), std::filesystem::canonical(cwd.Path()).string().size() + 1);
    ASSERT_TRUE(SetCurrentDirectory(old));
    // An absolute path is taken as given.
    HMODULE module = LoadLibraryA(cwd.File("plattest_module.dll").c_str());
    EXPECT_NE(module, nullptr);
    if (module) FreeLibrary(module);
}

// A FIFO or a directory in a module's place is no module, by name or by path: refused at once, never
// waited on.
TEST(Modules, OnlyRegularFilesAreLoaded) {
    TempDir dir;
    ScopedEnv plugins("QD_PLUGIN_DIR", dir.Path());
    const std::string fifo = dir.File("fifo_module.so");
    // The FIFO is named like a module so that the ".dll" look-up in the plug-in directory reaches
    // it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("dir_module.so"));
    for (const std::string& name :
         {std::string("fifo_module.dll"), fifo, std::string("dir_module.dll"), dir.File("dir_module.so")}) {
        // CallBesideFifo returns an empty optional when the call blocked on the FIFO. A value
        // means the call returned without waiting.
        const auto loaded = CallBesideFifo(fifo, [&name] { return LoadLibraryA(name.c_str()); });
        ASSERT_TRUE(loaded.has_value()) << name << ": the load waited on the FIFO";
        EXPECT_EQ(*loaded, nullptr) << name;
        // GetModuleHandle gets the same checks as LoadLibraryA, both by name and by path.
        const auto found = CallBesideFifo(fifo, [&name] { return GetModuleHandle(name.c_str()); });
        ASSERT_TRUE(found.has_value()) << name << ": the look-up waited on the FIFO";
        EXPECT_EQ(*found, nullptr) << name;
    }
}

// A relative plug-in directory would be the current directory, or one below it: it is not taken.
TEST(Modules, ARelativePluginDirectoryIsIgnored) {
    TempDir cwd;
    std::filesystem::create_directory(cwd.File("sub"));
    // One copy sits in the current directory and one in "sub", so any of the relative values below
    // would find a module if it were honoured.
    for (const char* dir : {"", "sub/"}) {
        std::filesystem::copy_file(QD_TEST_MODULE_DIR "/plattest_module.so",
                                   cwd.File(std::string(dir) + "plattest_module.so"));
    }
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_TRUE(SetCurrentDirectory(cwd.Path().c_str()));
    for (const char* relative : {".", "./", "sub", "./sub"}) {
        ScopedEnv dir("QD_PLUGIN_DIR", relative);
        HMODULE module = LoadLibraryA("plattest_module.dll");
        EXPECT_EQ(module, nullptr) << relative;
        if (module) FreeLibrary(module);
        char system[MAX_PATH];
        ASSERT_GT(GetSystemDirectory(system, sizeof system), 0u);
        // Even with a relative value set, the reported directory is absolute, so the relative
        // value was not used.
        EXPECT_EQ(system[0], '/') << relative;
    }
    ASSERT_TRUE(SetCurrentDirectory(old));
}

TEST(Modules, ProgramFileNameAndBufferLimits) {
    char path[MAX_PATH];
    // With a null module, GetModuleFileName reports the running test program.
    const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(std::string(path).ends_with("/test_platform")) << path;
    char small[5];
    // When the path is cut to a 5-byte buffer, the call returns the buffer size and writes 4
    // characters plus a terminator.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(std::strlen(small), 4u);
}

TEST(Modules, PluginDirectoryDefaultsToTheBuildTreeWhenRunFromIt) {
    // An empty QD_PLUGIN_DIR counts as unset, so the directory falls back to the one holding the
    // test binary.
    ScopedEnv dir("QD_PLUGIN_DIR", "");
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectory(system, sizeof system), 0u);
    EXPECT_EQ(std::filesystem::canonical(system), std::filesystem::canonical(QD_TEST_BIN_DIR));
    // A 2-byte buffer cannot hold the path, so the call returns the size needed: the length plus
    // the terminator.
    EXPECT_EQ(GetSystemDirectory(system, 2), std::strlen(system) + 1);
}

// Collects the names that match a pattern, or none when FindFirstFile fails. It also checks that
// the search ended because the names ran out and that the handle closes.
std::vector<std::string> Search(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(data.cFileName);
    while (FindNextFile(h, &data));
    // FindNextFile returns false both when it runs out and on an error. ERROR_NO_MORE_FILES shows
    // the loop ended because every name was read.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(Modules, DirectorySearchMatchesWithoutCaseAndSortsByName) {
    TempDir dir;
    for (const char* name : {"qd3214_4.so", "QD32ABCD.SO", "qd3299_9.so", "qd32123.so", "qd321234x.so", "qd3214_4.dll",
                             "xqd3214_4.so", "qd3214_4.so.bak"})
        dir.WriteText(name, "");
    struct Case {
        const char* pattern;
        std::vector<std::string> found;
    };
    // A ".dll" pattern matches ".so" files and not the real "qd3214_4.dll". Matching ignores case,
    // but results are ordered by byte value: "QD32ABCD.SO" comes first because 'Q' sorts before
    // 'q', and "qd32123.so" comes before "qd3214_4.so" because '2' sorts before '4'.
    const Case cases[] = {
        {"qd32????.dll", {"QD32ABCD.SO", "qd3214_4.so", "qd3299_9.so"}},
        {"QD32????.DLL", {"QD32ABCD.SO", "qd3214_4.so", "qd3299_9.so"}},
        {"qd32*.so", {"QD32ABCD.SO", "qd32123.so", "qd321234x.so", "qd3214_4.so", "qd3299_9.so"}},
        {"nothing*.dll", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Search(dir.Path() + "/" + c.pattern), c.found) << c.pattern;
    WIN32_FIND_DATA data;
    // A pattern that matches nothing gives INVALID_HANDLE_VALUE and sets ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(FindFirstFile((dir.Path() + "/none?.dll").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
