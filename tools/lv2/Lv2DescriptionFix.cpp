// brevane-lv2-fix: corrects the LV2 description that JUCE's generator writes into a bundle.
//
//   brevane-lv2-fix BUNDLE_DIR PLUGIN_CLASS
//
// - The plug-in gets PLUGIN_CLASS (e.g. lv2:CompressorPlugin) beside lv2:Plugin, in dsp.ttl and
//   manifest.ttl, so that hosts file it under its category.
// - The maintainer's e-mail is a mailto: address; an empty one, which readers resolve to the
//   file's own path, is left out.
//
// It rewrites dsp.ttl only once: the first line it writes marks the file as done.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string doneMarker = "# Corrected by brevane-lv2-fix.";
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

std::string fixDescription (const std::string& text, const std::string& pluginClass)
{
    const auto lines = splitLines (text);
    std::vector<std::string> out { doneMarker };

    for (const auto& line : lines)
    {
        if (startsWith (line, mailboxStart) && line.find ("<mailto:") == std::string::npos)
        {
            const auto address = line.substr (mailboxStart.size(), line.find ('>') - mailboxStart.size());
            if (! address.empty())
                out.push_back (mailboxStart + "mailto:" + address + "> ;");
            continue;
        }

        out.push_back (line == genericClassLine ? "\ta lv2:Plugin , " + pluginClass + " ;" : line);
    }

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
