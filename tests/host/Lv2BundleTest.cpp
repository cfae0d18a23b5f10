// What an LV2 host reads from the bundle before it loads any code: the plug-in
// under its URI, its version and maker, and the factory programs as presets
// that each name one program of the plug-in.

#include "FactoryPrograms.h"
#include "HostFixture.h"

#include <regex>
#include <string>
#include <vector>

namespace zarnell::hosttest
{
namespace
{
class Lv2Bundle : public HostTest
{
protected:
    // Under VST3, every test of this fixture is reported as skipped rather than failed.
    void SetUp() override
    {
        if (target().format != HostFormat::lv2)
            GTEST_SKIP() << "the bundle's description files are LV2's";
    }

    // A missing file is a non-fatal failure and returns an empty string, so the test's own
    // searches fail as well.
    static std::string read (const char* name)
    {
        const auto file = juce::File (target().bundle).getChildFile (name);
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        return file.loadFileAsString().toStdString();
    }

    static std::string uri() { return target().uri.toStdString(); }
};

TEST_F (Lv2Bundle, ManifestNamesThePluginAndItsBinary)
{
    const auto manifest = read ("manifest.ttl");
    // The match is exact, including the newline and tab layout, so reformatting the manifest fails
    // this check.
    EXPECT_NE (manifest.find ("<" + uri() + ">\n\ta lv2:Plugin ;\n\tlv2:binary <libZarnell.so> ;"), std::string::npos) << manifest.substr (0, 600);
    EXPECT_TRUE (juce::File (target().bundle).getChildFile ("libZarnell.so").existsAsFile());
}

TEST_F (Lv2Bundle, DescriptionCarriesNameMakerAndVersion)
{
    const auto dsp = read ("dsp.ttl");
    for (const auto* expected : { "doap:name \"Zarnell\" ;", "foaf:name \"CVN\" ;", "doap:revision \"1.4.2\" ;",
                                  "lv2:minorVersion 4 ;", "lv2:microVersion 2 ;", "a lv2:Plugin ;" })
        EXPECT_NE (dsp.find (expected), std::string::npos) << "dsp.ttl lacks " << expected;
    // The plug-in must not be classed as an instrument.
    EXPECT_EQ (dsp.find ("InstrumentPlugin"), std::string::npos);
}

TEST_F (Lv2Bundle, ManifestListsEveryFactoryProgramAsAPreset)
{
    const auto manifest = read ("manifest.ttl");

    int presets = 0;
    // Searching again from at + 1 counts every occurrence, whether or not the regex below matches
    // it.
    for (auto at = manifest.find ("a pset:Preset ;"); at != std::string::npos; at = manifest.find ("a pset:Preset ;", at + 1))
        ++presets;
    EXPECT_EQ (presets, kNumFactoryPrograms);

    // Each preset carries its label and the index of the program it selects.
    const std::regex preset ("rdfs:label \"([^\"]*)\" ;\\s*state:state \\[ <([^>]*):Program> \"([0-9]+)\"\\^\\^xsd:int ; \\]");
    // Each preset adds to the count for its program index; the final loop then requires exactly
    // one per program, catching both missing and duplicated presets.
    std::vector<int> seen ((size_t) kNumFactoryPrograms, 0);
    for (auto it = std::sregex_iterator (manifest.begin(), manifest.end(), preset); it != std::sregex_iterator(); ++it)
    {
        const auto label = (*it)[1].str();
        const auto program = std::stoi ((*it)[3].str());
        EXPECT_EQ ((*it)[2].str(), uri());
        // Fatal before indexing, so an out-of-range program number never reads past the table.
        ASSERT_LT (program, kNumFactoryPrograms) << label;
        EXPECT_EQ (label, kFactoryPrograms[program].name) << "preset for program " << program;
        ++seen[(size_t) program];
    }
    for (int i = 0; i < kNumFactoryPrograms; ++i)
        EXPECT_EQ (seen[(size_t) i], 1) << "presets for program " << i << " \"" << kFactoryPrograms[i].name << "\"";
}
} // namespace
} // namespace zarnell::hosttest
