// The preference store on the registry stand-in: key path, read rules, integers, the protected password.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "ChildrenAtOnce.h"
#include "FifoWait.h"
#include "Fixtures.h"
#include "plat/registry.h"
#include "settings/PasswordProtection.h"
#include "settings/Preferences.h"
#include "settings/RegistrySettings.h"
#include "settings/TimeOutPreference.h"

namespace {

constexpr char kKeyPath[] = "Software\\Tolvane\\Quendel Encoder\\2.1\\Preferences";

// Member order matters: m_dir exists before m_config points XDG_CONFIG_HOME at it, and both come
// before m_settings is built, so each test's store and password key start out empty in a directory
// of their own.
class Settings : public ::testing::Test {
protected:
    // Stores exactly these bytes as the default value of the preference's subkey.
    void StoreRaw(int index, const std::string& bytes) {
        // The subkey is the key path, a backslash and the preference's value name, and the value
        // itself is the subkey's unnamed default value (nullptr name).
        const std::string subKey = std::string(kKeyPath) + "\\" + CRegistrySettings::GetValueName(index);
        plat::HKEY key = nullptr;
        // ASSERT_ in a void helper returns only from the helper, so a failed store is recorded but
        // the calling test goes on.
        ASSERT_EQ(plat::RegCreateKey(plat::HKEY_CLASSES_ROOT, subKey.c_str(), &key), plat::ERROR_SUCCESS);
        // Exactly bytes.size() bytes are written, so a caller can store a value with or without a
        // terminating NUL.
        ASSERT_EQ(plat::RegSetValueEx(key, nullptr, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(bytes.data()),
                                      static_cast<plat::DWORD>(bytes.size())),
                  plat::ERROR_SUCCESS);
        ASSERT_EQ(plat::RegCloseKey(key), plat::ERROR_SUCCESS);
    }
    // Appends the NUL by taking size + 1 bytes from c_str(); "-1" is stored as 3 bytes.
    void StoreText(int index, const std::string& text) { StoreRaw(index, std::string(text.c_str(), text.size() + 1)); }

    // Returns the stored bytes with any terminator; a missing subkey or a failed query both give
    // an empty string.
    std::string StoredBytes(int index) {
        const std::string subKey = std::string(kKeyPath) + "\\" + CRegistrySettings::GetValueName(index);
        plat::HKEY key = nullptr;
        if (plat::RegOpenKey(plat::HKEY_CLASSES_ROOT, subKey.c_str(), &key) != plat::ERROR_SUCCESS) return {};
        std::vector<plat::BYTE> data(8192);
        plat::DWORD size = static_cast<plat::DWORD>(data.size());
        const plat::LONG result = plat::RegQueryValueEx(key, nullptr, nullptr, nullptr, data.data(), &size);
        plat::RegCloseKey(key);
        // size is updated by the query to the byte count actually stored, so only those bytes are
        // copied.
        return result == plat::ERROR_SUCCESS ? std::string(data.begin(), data.begin() + size) : std::string{};
    }

    struct Read {
        bool present;
        std::string text;
    };
    // The buffer is filled with 'x' first, so the returned text shows whether GetString wrote a
    // terminator; strnlen keeps an unterminated buffer from being read past its end.
    Read Get(int index, int size) {
        std::vector<char> buffer(static_cast<std::size_t>(size), 'x');
        const bool present = m_settings.GetString(index, buffer.data(), size) != plat::FALSE;
        return {present, std::string(buffer.data(), strnlen(buffer.data(), buffer.size()))};
    }

    // Each test gets its own temporary directory, removed with the fixture.
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.Path()};
    CRegistrySettings m_settings;
};

} // namespace

TEST(SettingsKeyPath, BuiltFromTheVersionInformation) {
    // TRUE gives the form with an underscore in place of the space in the product name; FALSE
    // gives kKeyPath.
    EXPECT_EQ(CRegistrySettings::BuildKeyPath(plat::FALSE), kKeyPath);
    EXPECT_EQ(CRegistrySettings::BuildKeyPath(plat::TRUE), "Software\\Tolvane\\Quendel_Encoder\\2.1\\Preferences");
    // Of these three values only the first is accepted: the same low part without the high bit,
    // and a different low part with it, are both rejected.
    EXPECT_TRUE(CRegistrySettings::IsWin32sVersion(0x80000003u));
    EXPECT_FALSE(CRegistrySettings::IsWin32sVersion(0x80000004u));
    EXPECT_FALSE(CRegistrySettings::IsWin32sVersion(0x00000003u));
    // A default-constructed store uses the FALSE form of the path.
    EXPECT_STREQ(CRegistrySettings().GetKeyPath(), kKeyPath);
}

TEST(SettingsTable, ThirtyDistinctValueNames) {
    std::set<std::string> names;
    // Because ASSERT_NE would fail on index 0 or 31 and the range yields 30 distinct non-null
    // names, First..Last must be exactly 1..30.
    for (int index = Pref::First; index <= Pref::Last; ++index) {
        const char* name = CRegistrySettings::GetValueName(index);
        ASSERT_NE(name, nullptr) << index;
        // Every name fits in 39 characters.
        EXPECT_LE(std::strlen(name), 39u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 30u);
    EXPECT_EQ(CRegistrySettings::GetValueName(0), nullptr);
    EXPECT_EQ(CRegistrySettings::GetValueName(31), nullptr);
    EXPECT_STREQ(CRegistrySettings::GetValueName(Pref::AllowVellu), "AllowVellu");
    // FindPreference holds the table defaults; Width's is -1, the same as the reader's default
    // used below.
    EXPECT_EQ(FindPreference(Pref::Width)->defaultInt, -1);
    EXPECT_EQ(FindPreference(Pref::Port)->defaultInt, 1080);
}

// With nothing stored, GetInt returns the caller's default, and GetString returns FALSE but still
// writes a terminator at the start, so the 'x'-filled buffer reads back as "".
TEST_F(Settings, AbsentPreferencesTakeTheReadersDefaults) {
    EXPECT_EQ(m_settings.GetInt(Pref::Width, -1), -1);
    EXPECT_EQ(m_settings.GetInt(Pref::Height, -1), -1);
    EXPECT_EQ(m_settings.GetInt(Pref::ShowToolBar, 1), 1);
    const Read title = Get(Pref::Title, 255);
    EXPECT_FALSE(title.present);
    EXPECT_EQ(title.text, "");
}

TEST_F(Settings, EachPreferenceIsTheDefaultValueOfItsOwnSubkey) {
    ASSERT_EQ(m_settings.SetString(Pref::Host, "stream.example"), 0);
    // SetString stores the text with its NUL: 14 characters, 15 bytes.
    EXPECT_EQ(StoredBytes(Pref::Host), std::string("stream.example", 15));
    // SetInt stores decimal text, also NUL-terminated: -1 becomes the 3 bytes "-1\0".
    ASSERT_EQ(m_settings.SetInt(Pref::Width, -1), 0);
    EXPECT_EQ(StoredBytes(Pref::Width), std::string("-1", 3));
    // Nothing is cached: another store reads what this one wrote.
    EXPECT_EQ(CRegistrySettings().GetInt(Pref::Width, 7), -1);
}

namespace {

struct IntCase {
    const char* name;
    std::string stored;
    int expected;
};

// Found by argument-dependent lookup, so gtest prints the case's name instead of dumping the
// struct's bytes.
void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class SettingsInt : public Settings, public ::testing::WithParamInterface<IntCase> {};

} // namespace

TEST_P(SettingsInt, ReadWithDecimalIntegerRules) {
    // StoreText adds the terminator, so each case's text is what GetInt parses.
    StoreText(Pref::Port, GetParam().stored);
    EXPECT_EQ(m_settings.GetInt(Pref::Port, 1080), GetParam().expected);
}

// The empty text is a present value and reads as 0, not as the default 1080. Parsing skips leading
// blanks, takes a sign and stops at the first non-digit: "  -7x" gives -7. A 14-digit text
// saturates to 2147483647, but 15 digits plus the NUL are too long for the reader's buffer, so the
// value reads as absent and the default 1080 comes back.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsInt,
                         ::testing::Values(IntCase{"EmptyIsPresent", "", 0}, IntCase{"LeadingDigits", "12abc", 12},
                                           IntCase{"NoDigits", "abc", 0}, IntCase{"BlanksAndSign", "  -7x", -7},
                                           IntCase{"Plus", "+5", 5}, IntCase{"Saturates", "99999999999999", 2147483647},
                                           IntCase{"TooLongForSixteenBytes", "123456789012345", 1080}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The stored bytes, terminator included, must leave one byte of the buffer free. With 255: 253
// characters plus the NUL (254 bytes) read back, while 254 plus the NUL (255 bytes) read as
// absent, with the buffer emptied rather than cut. With 9: 7 digits fit and 8 do not.
TEST_F(Settings, TextsLongerThanTheBufferReadAsAbsent) {
    StoreText(Pref::Title, std::string(253, 't'));
    EXPECT_EQ(Get(Pref::Title, 255).text, std::string(253, 't'));
    EXPECT_TRUE(Get(Pref::Title, 255).present);
    StoreText(Pref::Title, std::string(254, 't'));
    const Read cut = Get(Pref::Title, 255);
    EXPECT_FALSE(cut.present);
    EXPECT_EQ(cut.text, "");
    StoreText(Pref::TimeOut, "1234567");
    EXPECT_EQ(Get(Pref::TimeOut, 9).text, "1234567");
    StoreText(Pref::TimeOut, "12345678");
    EXPECT_FALSE(Get(Pref::TimeOut, 9).present);
}

TEST_F(Settings, ValueStoredWithoutItsTerminatorComesBackTerminated) {
    // Two bytes with no NUL, read into a 5-byte buffer: GetString supplies the terminator.
    StoreRaw(Pref::Extension, "AU");
    const Read read = Get(Pref::Extension, 5);
    EXPECT_TRUE(read.present);
    EXPECT_EQ(read.text, "AU");
}

TEST_F(Settings, PasswordRoundTripsAndIsNeverStoredAsItsText) {
    const std::string password = "s3cret pass";
    ASSERT_EQ(m_settings.SetString(Pref::Password, password.c_str()), 0);
    const std::string stored = StoredBytes(Pref::Password);
    // rfind with position 0 is a starts-with check for the protected form's prefix.
    EXPECT_EQ(stored.rfind("qdpw1:", 0), 0u);
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(Get(Pref::Password, 255).text, password);

    // A fresh nonce every time: the same password never gives the same stored bytes.
    ASSERT_EQ(m_settings.SetString(Pref::Password, password.c_str()), 0);
    EXPECT_NE(StoredBytes(Pref::Password), stored);

    // An empty password reads back as present and empty, not as absent.
    ASSERT_EQ(m_settings.SetString(Pref::Password, ""), 0);
    const Read empty = Get(Pref::Password, 255);
    EXPECT_TRUE(empty.present);
    EXPECT_EQ(empty.text, "");

    struct stat st {};
    // Setting a password leaves a key file at PasswordKeyPath() that only its owner may read and
    // write.
    ASSERT_EQ(stat(PasswordKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The 253-character limit counts the password, not its longer stored form: 253 characters come
// back, and 254 are stored without error but then read as absent.
TEST_F(Settings, PasswordLimitAppliesToThePasswordItself) {
    ASSERT_EQ(m_settings.SetString(Pref::Password, std::string(253, 'p').c_str()), 0);
    EXPECT_EQ(Get(Pref::Password, 255).text, std::string(253, 'p'));
    ASSERT_EQ(m_settings.SetString(Pref::Password, std::string(254, 'p').c_str()), 0);
    EXPECT_FALSE(Get(Pref::Password, 255).present);
}

TEST_F(Settings, PasswordNotInTheProtectedFormReadsAsAbsent) {
    // Text without the protected prefix is never taken as a password.
    StoreText(Pref::Password, "plain text");
    EXPECT_FALSE(Get(Pref::Password, 255).present);
    EXPECT_EQ(Get(Pref::Password, 255).text, "");

    ASSERT_EQ(m_settings.SetString(Pref::Password, "secret"), 0);
    std::string stored = StoredBytes(Pref::Password);
    // Dropping it keeps StoreText from adding a second terminator.
    stored.pop_back();                          // the terminator
    // Whatever the character was, it becomes a different one, so the stored value really changes.
    stored[20] = stored[20] == 'A' ? 'B' : 'A'; // inside the nonce
    StoreText(Pref::Password, stored);
    EXPECT_FALSE(Get(Pref::Password, 255).present);

    // The right prefix with a body that is not base64 also reads as absent.
    StoreText(Pref::Password, "qdpw1:!!not base64!!");
    EXPECT_FALSE(Get(Pref::Password, 255).present);
}

TEST_F(Settings, KeyFileThatOthersMayReadIsNotUsed) {
    ASSERT_EQ(m_settings.SetString(Pref::Password, "first"), 0);
    // Once group and others may read the key, reading refuses it, and SetString fails rather than
    // writing a new value or key, so the stored bytes stay as they were.
    ASSERT_EQ(chmod(PasswordKeyPath().c_str(), 0644), 0);
    EXPECT_FALSE(Get(Pref::Password, 255).present);
    const std::string before = StoredBytes(Pref::Password);
    EXPECT_NE(m_settings.SetString(Pref::Password, "second"), 0);
    EXPECT_EQ(StoredBytes(Pref::Password), before);
}

// A FIFO in the key file's place would wait for a writer for ever: the key is refused at once, and never
// replaced.
TEST_F(Settings, AKeyFileThatIsAFifoIsRefusedWithoutWaiting) {
    ASSERT_EQ(m_settings.SetString(Pref::Password, "first"), 0);
    const std::string key = PasswordKeyPath();
    // The replacement FIFO has mode 0600, so a permission check alone would pass it; it has to be
    // refused as a non-regular file.
    ASSERT_EQ(unlink(key.c_str()), 0);
    ASSERT_EQ(mkfifo(key.c_str(), 0600), 0);
    const std::string before = StoredBytes(Pref::Password);
    // CallBesideFifo returns no value if the call blocked on the FIFO; both the read and the write
    // are tried under it.
    const auto tried = CallBesideFifo(key, [&] {
        const bool present = Get(Pref::Password, 255).present;
        return std::pair(present, m_settings.SetString(Pref::Password, "second"));
    });
    ASSERT_TRUE(tried.has_value()) << "reading the key waited on the FIFO";
    EXPECT_FALSE(tried->first);
    EXPECT_NE(tried->second, 0);
    EXPECT_EQ(StoredBytes(Pref::Password), before);
    struct stat st {};
    // lstat checks the path itself, confirming the FIFO was neither replaced nor removed.
    ASSERT_EQ(lstat(key.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Copies of the program that protect a password at one time, where no key is yet: the key is made once, and
// every one of them seals under it. Only their first calls race, so they go through many fresh stores together.
TEST_F(Settings, ProgramsMakingTheKeyAtOnceShareOne) {
    // 6 processes each protect a password in 200 fresh stores, so the creation of each store's key
    // is raced 6 ways.
    constexpr int kPrograms = 6, kStores = 200;
    TempDir stores;
    const auto store = [&](int n) { return stores.File(std::to_string(n)); };
    const auto password = [](int program) { return "password " + std::to_string(program); };
    const std::vector<int> failed = RunInChildrenAtOnce(kPrograms, [&](int program) {
        int failures = 0;
        for (int n = 0; n < kStores; ++n) {
            // Every child walks the same stores in the same order, pointing XDG_CONFIG_HOME at
            // store n before protecting its password there.
            setenv("XDG_CONFIG_HOME", store(n).c_str(), 1);
            std::string stored;
            if (!ProtectPassword(password(program), stored)) {
                ++failures;
                continue;
            }
            std::ofstream(store(n) + "/stored" + std::to_string(program)) << stored;
        }
        // Kept at most 255, the largest value an exit status carries.
        return std::min(failures, 255);
    });
    EXPECT_EQ(failed, std::vector<int>(kPrograms, 0));
    for (int n = 0; n < kStores; ++n) {
        // The parent recovers every child's sealed text with the store's one key file, which works
        // only if all six sealed under that same key.
        ScopedEnv xdg("XDG_CONFIG_HOME", store(n));
        for (int program = 0; program < kPrograms; ++program) {
            std::string plain;
            EXPECT_TRUE(RecoverPassword(ReadFileText(store(n) + "/stored" + std::to_string(program)), plain)) << n;
            EXPECT_EQ(plain, password(program)) << n;
        }
        // Nothing but password.key is left in the store's quendel directory, and there is no
        // second key.
        EXPECT_EQ(EntryNames(store(n) + "/quendel"), std::vector<std::string>{"password.key"}) << n;
    }
}

// With nothing stored, the result is 3000. Stored values are kept only from 100 to 300000
// inclusive; 99, 300001, a negative number and 12345678 all give 3000.
TEST_F(Settings, TimeOutOutsideItsRangeIsTheDefault) {
    EXPECT_EQ(ReadTimeOutPreference(m_settings), 3000u);
    const std::pair<const char*, std::uint32_t> cases[] = {{"50", 3000},       {"99", 3000},  {"-5", 3000},
                                                           {"300001", 3000},   {"100", 100},  {"300000", 300000},
                                                           {"12345678", 3000}, {"4500", 4500}};
    for (const auto& [stored, expected] : cases) {
        StoreText(Pref::TimeOut, stored);
        EXPECT_EQ(ReadTimeOutPreference(m_settings), expected) << stored;
    }
}
