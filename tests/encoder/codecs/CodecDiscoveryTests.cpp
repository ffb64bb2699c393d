// Discovery of codec plug-ins by file name: which libraries are listed, in which order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FifoWait.h"

#include "Fixtures.h"

namespace {

// The destructor hands the list FindCodecPlugins built to DeleteCodecList; m_list starts null so a
// test that finds nothing frees nothing.
class Discovery : public ::testing::Test {
protected:
    ~Discovery() override { DeleteCodecList(&m_list); }

    // Follows the GetNext chain from the head, so the names come out in list order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (CCodecDll* e = m_list; e; e = e->GetNext()) names.push_back(e->GetName());
        return names;
    }

    TempDir m_dir;
    CCodecDll* m_list = nullptr;
};

// listed says whether discovery should keep a library built as this variant.
struct Variant {
    const char* variant;
    bool listed;
};

// Lets gtest print the variant name in failure messages instead of the struct's bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.variant; }

class DiscoveryVariants : public Discovery, public ::testing::WithParamInterface<Variant> {};

} // namespace

// The files are installed in name order aaaa to dddd, yet the list runs flavor 1, 2, 2, 7, with
// the two flavor-2 entries kept in search order. FindCodec with 0x10002 finds flavor 2, since
// 0x10002 & 0xFFFF is 2; flavor 3 finds nothing.
TEST_F(Discovery, SortedByFlavorKeepingTheSearchOrderWithinAFlavor) {
    InstallTestCodec(m_dir.Path(), "codec_flavor2a", "qd32aaaa.so");
    InstallTestCodec(m_dir.Path(), "codec_flavor1", "qd32bbbb.so");
    InstallTestCodec(m_dir.Path(), "codec_flavor2b", "qd32cccc.so");
    InstallTestCodec(m_dir.Path(), "codec_flavor7", "qd32dddd.so");
    ASSERT_TRUE(FindCodecPlugins(m_dir.Path().c_str(), &m_list));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Flavor One", "Flavor Two A", "Flavor Two B", "Flavor Seven"}));
    for (CCodecDll* e = m_list; e; e = e->GetNext()) EXPECT_FALSE(e->IsLoaded()) << e->GetName();
    EXPECT_EQ(FindCodec(m_list, 2)->GetName(), "Flavor Two A");
    EXPECT_EQ(FindCodec(m_list, 0x10002)->GetName(), "Flavor Two A");
    EXPECT_EQ(FindCodec(m_list, 3), nullptr);
}

// Only "QD32ABCD.SO" fits: exactly four characters between qd32 and .so, case ignored. Three or
// five characters, another prefix, .dll, or a directory are skipped, and a trailing slash on the
// search path is accepted.
TEST_F(Discovery, NamesAreMatchedWithoutRegardToCaseAndOnlyByThePattern) {
    InstallTestCodec(m_dir.Path(), "codec_flavor1", "QD32ABCD.SO");
    InstallTestCodec(m_dir.Path(), "codec_flavor2a", "qd32abc.so");
    InstallTestCodec(m_dir.Path(), "codec_flavor2a", "qd3212345.so");
    InstallTestCodec(m_dir.Path(), "codec_flavor2a", "xd32abcd.so");
    InstallTestCodec(m_dir.Path(), "codec_flavor2a", "qd32abcd.dll");
    std::filesystem::create_directory(m_dir.File("qd32dir_.so"));
    ASSERT_TRUE(FindCodecPlugins((m_dir.Path() + "/").c_str(), &m_list));
    EXPECT_EQ(Names(), std::vector<std::string>{"Flavor One"});
    EXPECT_TRUE(m_list->MatchesCodecId("abcd"));
    EXPECT_TRUE(m_list->MatchesCodecId("ABCD"));
    EXPECT_FALSE(m_list->MatchesCodecId("abce"));
}

// An empty directory and a lone flavor-0 plug-in both return false and leave the list null.
TEST_F(Discovery, NothingUsableFoundIsFalse) {
    EXPECT_FALSE(FindCodecPlugins(m_dir.Path().c_str(), &m_list));
    InstallTestCodec(m_dir.Path(), "codec_flavor0", "qd32zero.so");
    EXPECT_FALSE(FindCodecPlugins(m_dir.Path().c_str(), &m_list));
    EXPECT_EQ(m_list, nullptr);
    // Plug-ins load by absolute path only.
    EXPECT_FALSE(FindCodecPlugins("", &m_list));
    EXPECT_FALSE(FindCodecPlugins("relative/dir", &m_list));
}

// The return value and whether a list was built must both agree with listed.
TEST_P(DiscoveryVariants, UnusableLibrariesAreLeftOut) {
    InstallTestCodec(m_dir.Path(), GetParam().variant, "qd32test.so");
    EXPECT_EQ(FindCodecPlugins(m_dir.Path().c_str(), &m_list) != plat::FALSE, GetParam().listed);
    EXPECT_EQ(m_list != nullptr, GetParam().listed);
}

// Only the variant without free functions and the complete one are kept; every other missing
// export, an empty name or flavor 0 excludes the library. Variant names become the test names.
INSTANTIATE_TEST_SUITE_P(Variants, DiscoveryVariants,
                         ::testing::Values(Variant{"codec_flavor0", false}, Variant{"codec_empty_name", false},
                                           Variant{"codec_no_name", false}, Variant{"codec_no_init_encoder", false},
                                           Variant{"codec_no_encode", false}, Variant{"codec_no_init_decoder", false},
                                           Variant{"codec_no_decode", false}, Variant{"codec_no_free", true},
                                           Variant{"codec_flavor2a", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.variant); });

// The wide variant reports more than 16 bits; only the low 16, which hold 5, become the flavor.
TEST_F(Discovery, FlavorIsTheLowSixteenBitsOfWhatThePluginReports) {
    InstallTestCodec(m_dir.Path(), "codec_wide_flavor", "qd32wide.so");
    ASSERT_TRUE(FindCodecPlugins(m_dir.Path().c_str(), &m_list));
    EXPECT_EQ(m_list->GetFlavor(), 5);
}

// A correctly named file that is not a library is skipped without failing the search for the good
// one.
TEST_F(Discovery, FileThatIsNoLibraryIsLeftOut) {
    m_dir.Write("qd32junk.so", {1, 2, 3, 4});
    InstallTestCodec(m_dir.Path(), "codec_flavor1", "qd32good.so");
    ASSERT_TRUE(FindCodecPlugins(m_dir.Path().c_str(), &m_list));
    EXPECT_EQ(Names(), std::vector<std::string>{"Flavor One"});
}

// A FIFO named like a plug-in is passed over without being opened: the search never waits on it.
TEST_F(Discovery, OnlyRegularFilesAreProbed) {
    InstallTestCodec(m_dir.Path(), "codec_flavor1", "qd32good.so");
    const std::string fifo = m_dir.File("qd32ffff.so");
    // Opening this FIFO for reading would block until a writer appears.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An empty optional from CallBesideFifo means the search blocked on the FIFO.
    const auto found = CallBesideFifo(fifo, [this] { return FindCodecPlugins(m_dir.Path().c_str(), &m_list); });
    ASSERT_TRUE(found.has_value()) << "the search waited on the FIFO";
    EXPECT_TRUE(*found);
    EXPECT_EQ(Names(), std::vector<std::string>{"Flavor One"});
}
