// brevane-lv2-fix: corrects the LV2 description that JUCE's generator writes into a bundle.
//
//   brevane-lv2-fix BUNDLE_DIR PLUGIN_CLASS
//
// - The plug-in gets PLUGIN_CLASS (e.g. lv2:CompressorPlugin) beside lv2:Plugin, in dsp.ttl and
//   manifest.ttl, so that hosts file it under its category.
// - Scale points of enumerated parameters hold plain values in the parameter's own range: the
//   generator writes normalised ones (0, 0.333, 0.667, 1 for a 0..3 choice).
// - A two-point 0/1 enumeration is a toggle.
// - The maintainer's e-mail is a mailto: address; an empty one, which readers resolve to the
//   file's own path, is left out.
//
// It rewrites dsp.ttl only once: the first line it writes marks the file as done.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string doneMarker = "# Scale points hold plain parameter values.";
const std::string genericClassLine = "\ta lv2:Plugin ;";
const std::string mailboxStart = "\t\tfoaf:mbox <";

std::optional<std::string> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool> (out.flush());
}

std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

bool startsWith (const std::string& s, const std::string& prefix)
{
    return s.compare (0, prefix.size(), prefix) == 0;
}

// The number after a "\tlv2:minimum" style key, whatever follows it.
std::optional<double> numberAfter (const std::string& line, const std::string& key)
{
    if (! startsWith (line, key))
        return std::nullopt;
    try
    {
        return std::stod (line.substr (key.size()));
    }
    catch (...)
    {
        return std::nullopt;
    }
}

std::string formatNumber (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

// One statement of the description: a parameter ("plug:..." up to the line ending in " .").
void fixParameter (std::vector<std::string>& block)
{
    std::optional<double> minimum, maximum;
    int enumerationLine = -1;
    std::vector<int> valueLines;

    for (int i = 0; i < static_cast<int> (block.size()); ++i)
    {
        const auto& line = block[static_cast<size_t> (i)];
        if (auto v = numberAfter (line, "\tlv2:minimum "))
            minimum = v;
        else if (auto v2 = numberAfter (line, "\tlv2:maximum "))
            maximum = v2;
        else if (startsWith (line, "\tlv2:portProperty ") && line.find ("lv2:enumeration") != std::string::npos)
            enumerationLine = i;
        else if (startsWith (line, "\t\trdf:value "))
            valueLines.push_back (i);
    }

    if (enumerationLine < 0 || ! minimum || ! maximum || valueLines.empty())
        return;

    for (const auto i : valueLines)
    {
        auto& line = block[static_cast<size_t> (i)];
        const auto normalised = numberAfter (line, "\t\trdf:value ");
        if (! normalised)
            continue;
        const auto plain = *minimum + *normalised * (*maximum - *minimum);
        // The generator rounds 1/3 to six digits: a choice's index is whole.
        const auto rounded = std::abs (plain - std::round (plain)) < 1.0e-4 ? std::round (plain) : plain;
        line = "\t\trdf:value " + formatNumber (rounded) + " ;";
    }

    auto& properties = block[static_cast<size_t> (enumerationLine)];
    const auto isToggle = valueLines.size() == 2 && *minimum == 0.0 && *maximum == 1.0;
    if (isToggle && properties.find ("lv2:toggled") == std::string::npos)
    {
        const auto end = properties.rfind (" ;");
        if (end != std::string::npos)
            properties.insert (end, " , lv2:toggled");
    }
}

std::string fixDescription (const std::string& text, const std::string& pluginClass)
{
    const auto lines = splitLines (text);
    std::vector<std::string> out { doneMarker };
    std::vector<std::string> block;
    bool inParameter = false;

    const auto flush = [&]
    {
        fixParameter (block);
        out.insert (out.end(), block.begin(), block.end());
        block.clear();
        inParameter = false;
    };

    for (const auto& line : lines)
    {
        if (inParameter)
        {
            block.push_back (line);
            if (line.size() >= 2 && line.compare (line.size() - 2, 2, " .") == 0)
                flush();
            continue;
        }

        if (startsWith (line, "plug:"))
        {
            inParameter = true;
            block.push_back (line);
            continue;
        }

        if (startsWith (line, mailboxStart) && line.find ("<mailto:") == std::string::npos)
        {
            const auto address = line.substr (mailboxStart.size(), line.find ('>') - mailboxStart.size());
            if (! address.empty())
                out.push_back (mailboxStart + "mailto:" + address + "> ;");
            continue;
        }

        out.push_back (line == genericClassLine ? "\ta lv2:Plugin , " + pluginClass + " ;" : line);
    }
    if (inParameter)
        flush();

    std::string result;
    for (const auto& line : out)
        result += line + "\n";
    return result;
}

std::string fixManifest (const std::string& text, const std::string& pluginClass)
{
    std::string result;
    for (const auto& line : splitLines (text))
        result += (line == genericClassLine ? "\ta lv2:Plugin , " + pluginClass + " ;" : line) + "\n";
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: brevane-lv2-fix BUNDLE_DIR PLUGIN_CLASS" << std::endl;
        return 2;
    }

    const std::string bundle = argv[1];
    const std::string pluginClass = argv[2];
    const auto dspPath = bundle + "/dsp.ttl";
    const auto manifestPath = bundle + "/manifest.ttl";

    const auto dsp = readFile (dspPath);
    const auto manifest = readFile (manifestPath);
    if (! dsp || ! manifest)
    {
        std::cerr << "brevane-lv2-fix: cannot read the description in " << bundle << std::endl;
        return 1;
    }

    if (startsWith (*dsp, doneMarker))
        return 0;

    if (! writeFile (manifestPath, fixManifest (*manifest, pluginClass)) || ! writeFile (dspPath, fixDescription (*dsp, pluginClass)))
    {
        std::cerr << "brevane-lv2-fix: cannot write the description in " << bundle << std::endl;
        return 1;
    }
    return 0;
}
