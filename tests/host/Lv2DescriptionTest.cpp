// Reads the built LV2 bundle's description with lilv, the library LV2 hosts read it with.
#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace
{
const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
const std::string rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string rdfs = "http://www.w3.org/2000/01/rdf-schema#";
const std::string pset = "http://lv2plug.in/ns/ext/presets#";
const std::string pluginUri = BREVANE_LV2_URI;

class Lv2Description : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-in classes come from the LV2 definitions installed on the system, as in a host; the
        // user's ~/.lv2 is left out so that an installed copy cannot stand in for the build.
        setenv ("LV2_PATH", "/usr/lib/lv2:/usr/local/lib/lv2:/usr/lib/" BREVANE_MULTIARCH "/lv2", 1);
        world = lilv_world_new();
        lilv_world_load_all (world);
        auto* bundle = lilv_new_file_uri (world, nullptr, BREVANE_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr);
        // Asking for anything in dsp.ttl loads that file into the world.
        lilv_plugin_get_num_ports (plugin);
    }

    void TearDown() override { lilv_world_free (world); }

    LilvNode* node (const std::string& uri) { return lilv_new_uri (world, uri.c_str()); }

    // The one value of subject's property, as a float (NaN when absent).
    float number (const LilvNode* subject, const std::string& property)
    {
        auto* p = node (property);
        auto* value = lilv_world_get (world, subject, p, nullptr);
        const auto result = value != nullptr ? lilv_node_as_float (value) : std::nanf ("");
        lilv_node_free (value);
        lilv_node_free (p);
        return result;
    }

    // Scale points of a parameter: value -> label.
    std::map<float, std::string> scalePoints (const std::string& parameter)
    {
        std::map<float, std::string> points;
        auto* subject = node (pluginUri + ":" + parameter);
        auto* scalePoint = node (lv2 + "scalePoint");
        auto* value = node (rdf + "value");
        auto* label = node (rdfs + "label");
        auto* found = lilv_world_find_nodes (world, subject, scalePoint, nullptr);
        LILV_FOREACH (nodes, i, found)
        {
            const auto* point = lilv_nodes_get (found, i);
            auto* v = lilv_world_get (world, point, value, nullptr);
            auto* l = lilv_world_get (world, point, label, nullptr);
            if (v != nullptr && l != nullptr)
                points[lilv_node_as_float (v)] = lilv_node_as_string (l);
            lilv_node_free (v);
            lilv_node_free (l);
        }
        lilv_nodes_free (found);
        for (auto* n : { subject, scalePoint, value, label })
            lilv_node_free (n);
        return points;
    }

    bool hasPortProperty (const std::string& parameter, const std::string& property)
    {
        auto* subject = node (pluginUri + ":" + parameter);
        auto* portProperty = node (lv2 + "portProperty");
        auto* wanted = node (lv2 + property);
        const auto result = lilv_world_ask (world, subject, portProperty, wanted);
        for (auto* n : { subject, portProperty, wanted })
            lilv_node_free (n);
        return result;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

TEST_F (Lv2Description, PluginIsFiledAsACompressorWithItsMaker)
{
    auto* author = lilv_plugin_get_author_name (plugin);
    auto* email = lilv_plugin_get_author_email (plugin);
    ASSERT_NE (author, nullptr);
    ASSERT_NE (email, nullptr);
    EXPECT_EQ (std::string (lilv_node_as_string (author)), "Sablecrest");
    EXPECT_EQ (std::string (lilv_node_as_uri (email)), "mailto:plugins@sablecrest.example");
    lilv_node_free (author);
    lilv_node_free (email);

    const auto* pluginClass = lilv_plugin_get_class (plugin);
    ASSERT_NE (pluginClass, nullptr);
    EXPECT_EQ (std::string (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass))), lv2 + "CompressorPlugin");
    EXPECT_EQ (std::string (lilv_node_as_string (lilv_plugin_class_get_label (pluginClass))), "Compressor Plugin");
}

TEST_F (Lv2Description, OversamplingScalePointsSitOnItsRange)
{
    auto* os = node (pluginUri + ":os");
    EXPECT_EQ (number (os, lv2 + "minimum"), 0.0f);
    EXPECT_EQ (number (os, lv2 + "maximum"), 3.0f);
    lilv_node_free (os);

    const std::map<float, std::string> expected { { 0.0f, "1x" }, { 1.0f, "2x" }, { 2.0f, "4x" }, { 3.0f, "8x" } };
    EXPECT_EQ (scalePoints ("os"), expected);
    EXPECT_TRUE (hasPortProperty ("os", "enumeration"));
    EXPECT_FALSE (hasPortProperty ("os", "toggled"));
}

TEST_F (Lv2Description, SwitchesAreToggles)
{
    const std::map<float, std::string> expected { { 0.0f, "Off" }, { 1.0f, "On" } };
    for (const auto* id : { "filter_20power", "drive_20power", "comp_20power" })
    {
        EXPECT_TRUE (hasPortProperty (id, "toggled")) << id;
        EXPECT_EQ (scalePoints (id), expected) << id;
    }

    // The knobs stay continuous.
    EXPECT_FALSE (hasPortProperty ("knob6", "toggled"));
    EXPECT_TRUE (scalePoints ("knob6").empty());
}

// "Default" and the factory presets of the README's table (the first cell of each row).
std::multiset<std::string> expectedPresetLabels()
{
    std::multiset<std::string> labels { "Default" };
    std::ifstream readme (BREVANE_README);
    bool inSection = false;
    int tableLine = 0;
    for (std::string line; std::getline (readme, line);)
    {
        if (line == "### Factory presets")
            inSection = true;
        else if (inSection && line.rfind ("|", 0) == 0 && ++tableLine > 2) // past the header and its rule
            labels.insert (line.substr (2, line.find (" |", 2) - 2));
        else if (inSection && tableLine > 0 && line.rfind ("|", 0) != 0)
            break;
    }
    return labels;
}

TEST_F (Lv2Description, ProgramsAreNamedPresets)
{
    auto* presetClass = node (pset + "Preset");
    auto* label = node (rdfs + "label");
    auto* presets = lilv_plugin_get_related (plugin, presetClass);

    std::multiset<std::string> labels;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, preset);
        auto* name = lilv_world_get (world, preset, label, nullptr);
        labels.insert (name != nullptr ? lilv_node_as_string (name) : "(no label)");
        lilv_node_free (name);
    }
    const auto expected = expectedPresetLabels();
    EXPECT_GE (expected.size(), 13u);
    EXPECT_EQ (labels, expected);

    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
}
} // namespace
