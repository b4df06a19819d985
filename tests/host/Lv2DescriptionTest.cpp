// Reads the built LV2 bundle's description with lilv, the library LV2 hosts read it with.
#include <lilv/lilv.h>

#include <gtest/gtest.h>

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
const std::string patch = "http://lv2plug.in/ns/ext/patch#";
const std::string units = "http://lv2plug.in/ns/extensions/units#";
const std::string pluginUri = BREVANE_LV2_URI;

class Lv2Description : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-in classes come from the LV2 definitions installed on the system, as in a host; the
        // user's ~/.lv2 is left out so that an installed copy cannot stand in for the build.
        setenv ("LV2_PATH", "/usr/lib/lv2:/usr/local/lib/lv2:/usr/lib/" BREVANE_MULTIARCH "/lv2", 1);
        // lilv_world_load_all reads LV2_PATH, so it must follow the setenv above. It also loads
        // the system's LV2 core definitions, which supply the class label that a later test
        // checks.
        world = lilv_world_new();
        lilv_world_load_all (world);
        // An LV2 bundle URI names a directory and ends with a slash, hence the appended "/". The
        // built bundle is loaded by hand because it is not on LV2_PATH.
        auto* bundle = lilv_new_file_uri (world, nullptr, BREVANE_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (world, pluginUri.c_str());
        // Gives nullptr when no loaded bundle declares this exact URI.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        // A fatal failure in SetUp keeps the test body from running, so the tests use plugin
        // without checking it for null.
        ASSERT_NE (plugin, nullptr);
        // Asking for anything in dsp.ttl loads that file into the world.
        lilv_plugin_get_num_ports (plugin);
    }

    // Freeing the world also frees the plugin, ports and class objects taken from it, so none of
    // them may outlive this call.
    void TearDown() override { lilv_world_free (world); }

    // Returns a new node that the caller owns and must release with lilv_node_free, as each caller
    // here does.
    LilvNode* node (const std::string& uri) { return lilv_new_uri (world, uri.c_str()); }

    // Gives nullptr when no port has that symbol. The returned port belongs to the plugin and is
    // never freed here.
    const LilvPort* portBySymbol (const char* symbol)
    {
        auto* n = lilv_new_string (world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, n);
        lilv_node_free (n);
        return port;
    }

    // Scale points of a port: value -> label.
    std::map<float, std::string> scalePoints (const LilvPort* port)
    {
        std::map<float, std::string> points;
        // A missing port yields an empty map, so a later comparison fails instead of dereferencing
        // null.
        if (port == nullptr)
            return points;
        auto* found = lilv_port_get_scale_points (plugin, port);
        LILV_FOREACH (scale_points, i, found)
        {
            const auto* point = lilv_scale_points_get (found, i);
            // Keying by value sorts the points by value; two points with the same value would keep
            // only the later label. The label is copied into a std::string, so it outlives the
            // collection freed below.
            points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
        }
        lilv_scale_points_free (found);
        return points;
    }

    bool portHasProperty (const LilvPort* port, const std::string& property)
    {
        // property is a local name in the lv2 core namespace: "enumeration" becomes lv2 +
        // "enumeration".
        auto* wanted = node (lv2 + property);
        const auto result = lilv_port_has_property (plugin, port, wanted);
        lilv_node_free (wanted);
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
    // The email is held as a mailto URI node, not a literal, so it is read with lilv_node_as_uri.
    EXPECT_EQ (std::string (lilv_node_as_uri (email)), "mailto:plugins@sablecrest.example");
    lilv_node_free (author);
    lilv_node_free (email);

    const auto* pluginClass = lilv_plugin_get_class (plugin);
    ASSERT_NE (pluginClass, nullptr);
    EXPECT_EQ (std::string (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass))), lv2 + "CompressorPlugin");
    // This label comes from the installed LV2 core definitions, not from the bundle, so it matches
    // only if load_all found them.
    EXPECT_EQ (std::string (lilv_node_as_string (lilv_plugin_class_get_label (pluginClass))), "Compressor Plugin");
}

// One expected control port: its index, symbol, display name, plain range, unit and kind.
struct ControlPortCase
{
    unsigned index;
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit; // "" for none
    const char* kind; // "", "toggled" or "enumeration"
};

// Every parameter, in the order the plug-in creates them, after the nine ports that were there
// before (four audio, two atom, latency, free-wheeling, enabled).
const ControlPortCase controlPorts[] {
    { 9, "knob2", "Sidechain Gain", 0.0f, 4.0f, 1.5f, "", "" },
    { 10, "knob3", "Sidechain Freq", 20.0f, 200.0f, 60.0f, "hz", "" },
    { 11, "knob4", "Sidechain Q", 0.0f, 1.0f, 0.0f, "", "" },
    { 12, "knob5", "Locut Freq", 20.0f, 100.0f, 20.0f, "hz", "" },
    { 13, "knob6", "Threshold", 0.0f, 30.0f, 0.0f, "db", "" },
    { 14, "knob7", "wet/dry", 0.0f, 100.0f, 0.0f, "pc", "" },
    { 15, "knob8", "Knob8", 0.0f, 100.0f, 100.0f, "pc", "" },
    { 16, "knob9", "Input Gain", -48.0f, 24.0f, 0.0f, "db", "" },
    { 17, "knob10", "Output Gain", -48.0f, 24.0f, 0.0f, "db", "" },
    { 18, "filter_power", "Sidechain  on/off", 0.0f, 1.0f, 0.0f, "", "toggled" },
    { 19, "drive_power", "AutoGain on/off", 0.0f, 1.0f, 0.0f, "", "toggled" },
    { 20, "comp_power", "CompLimit Switch", 0.0f, 1.0f, 0.0f, "", "toggled" },
    { 21, "os", "OverSampling", 0.0f, 3.0f, 0.0f, "", "enumeration" },
};

TEST_F (Lv2Description, EveryParameterIsAnInputControlPortWithItsPlainRange)
{
    // 22 is the nine fixed ports plus the thirteen rows of controlPorts, which take indices 9 to
    // 21.
    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), 22u);
    auto* inputPort = node (lv2 + "InputPort");
    auto* controlPort = node (lv2 + "ControlPort");
    auto* unitKey = node (units + "unit");
    // lv2:integer is expected on the enumeration port and on no other.
    auto* integer = node (lv2 + "integer");

    for (const auto& expected : controlPorts)
    {
        // Tags every failure in this pass of the loop with the port's symbol.
        SCOPED_TRACE (expected.symbol);
        auto* symbol = lilv_new_string (world, expected.symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);

        EXPECT_EQ (lilv_port_get_index (plugin, port), expected.index);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, inputPort));
        EXPECT_TRUE (lilv_port_is_a (plugin, port, controlPort));
        auto* name = lilv_port_get_name (plugin, port);
        EXPECT_EQ (std::string (lilv_node_as_string (name)), expected.name);
        lilv_node_free (name);

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        // Each node is left null where the port declares no such value; the caller owns the three
        // nodes and frees them below.
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        ASSERT_TRUE (defaultValue != nullptr && minimum != nullptr && maximum != nullptr);
        EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), expected.minimum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), expected.maximum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue), expected.defaultValue);
        for (auto* n : { defaultValue, minimum, maximum })
            lilv_node_free (n);

        auto* unit = lilv_port_get (plugin, port, unitKey);
        // Both sides are empty when there is no unit; "hz" expects the full URI units + "hz".
        EXPECT_EQ (unit != nullptr ? std::string (lilv_node_as_uri (unit)) : std::string(),
                   *expected.unit != 0 ? units + expected.unit : std::string());
        lilv_node_free (unit);

        const std::string kind = expected.kind;
        EXPECT_EQ (portHasProperty (port, "toggled"), kind == "toggled");
        EXPECT_EQ (portHasProperty (port, "enumeration"), kind == "enumeration");
        EXPECT_EQ (lilv_port_has_property (plugin, port, integer), kind == "enumeration");
        // Plain knobs must carry no scale points; the labelled ports are checked in the next test.
        if (kind.empty())
            EXPECT_TRUE (scalePoints (port).empty());
    }
    for (auto* n : { inputPort, controlPort, unitKey, integer })
        lilv_node_free (n);
}

TEST_F (Lv2Description, ChoicesAndSwitchesLabelTheirPlainValues)
{
    const std::map<float, std::string> oversampling { { 0.0f, "1x" }, { 1.0f, "2x" }, { 2.0f, "4x" }, { 3.0f, "8x" } };
    EXPECT_EQ (scalePoints (portBySymbol ("os")), oversampling);

    const std::map<float, std::string> onOff { { 0.0f, "Off" }, { 1.0f, "On" } };
    for (const auto* symbol : { "filter_power", "drive_power", "comp_power" })
        EXPECT_EQ (scalePoints (portBySymbol (symbol)), onOff) << symbol;
}

TEST_F (Lv2Description, NoParameterIsAPatchPropertyAnyMore)
{
    auto* subject = node (pluginUri);
    for (const auto* kind : { "writable", "readable" })
    {
        auto* property = node (patch + kind);
        // A null object acts as a wildcard, so any patch:writable or patch:readable statement on
        // the plug-in counts.
        auto* found = lilv_world_find_nodes (world, subject, property, nullptr);
        EXPECT_EQ (lilv_nodes_size (found), 0u) << kind;
        lilv_nodes_free (found);
        lilv_node_free (property);
    }

    auto* type = node (rdf + "type");
    auto* parameter = node (lv2 + "Parameter");
    // Other plug-ins installed on the system may describe theirs.
    auto* parameters = lilv_world_find_nodes (world, nullptr, type, parameter);
    LILV_FOREACH (nodes, i, parameters)
    {
        const std::string uri = lilv_node_as_string (lilv_nodes_get (parameters, i));
        // rfind from position 0 tests for a prefix. A URI such as pluginUri + "#knob2" returns 0
        // and fails; unrelated URIs return npos.
        EXPECT_NE (uri.rfind (pluginUri, 0), 0u) << uri;
    }
    lilv_nodes_free (parameters);
    for (auto* n : { subject, type, parameter })
        lilv_node_free (n);
}

// "Default" and the factory presets of the README's table (the first cell of each row).
std::multiset<std::string> expectedPresetLabels()
{
    // "Default" is seeded here because it is a program of its own and has no row in the table.
    std::multiset<std::string> labels { "Default" };
    // If the README cannot be opened, getline fails at once and only "Default" comes back, which
    // the caller's size check then catches.
    std::ifstream readme (BREVANE_README);
    bool inSection = false;
    int tableLine = 0;
    // tableLine counts the lines that start with "|": header 1, rule 2, data rows from 3. For "|
    // Soft | 1 |", the cell starts at index 2 and " |" is found at 6, giving "Soft". The first
    // line without "|" after the table ends the scan.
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
    // Gathers the resources typed pset:Preset that declare lv2:appliesTo this plugin.
    auto* presets = lilv_plugin_get_related (plugin, presetClass);

    std::multiset<std::string> labels;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // A preset's data may sit in its own file; loading the resource first makes its rdfs:label
        // visible to lilv_world_get.
        lilv_world_load_resource (world, preset);
        auto* name = lilv_world_get (world, preset, label, nullptr);
        // An unlabelled preset still counts as "(no label)", so it shows up in the mismatch
        // instead of vanishing.
        labels.insert (name != nullptr ? lilv_node_as_string (name) : "(no label)");
        lilv_node_free (name);
    }
    const auto expected = expectedPresetLabels();
    // 13 is "Default" plus at least twelve README rows.
    EXPECT_GE (expected.size(), 13u);
    // Multisets compare without regard to order but keep duplicates, so two presets sharing a
    // label must match two table rows.
    EXPECT_EQ (labels, expected);

    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
}
} // namespace
