// Build tool: checks the text block files and writes them as one sorted C++ table.
// Usage: texts_gen <blocks.txt> <out.cpp>; the block files sit beside blocks.txt.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    int id;
    std::string de, en;
};

bool fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    return false;
}

// A field is a double-quoted text; a quote inside is written twice.
bool parseQuoted(const std::string& field, std::string& out)
{
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return false;
    out.clear();
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        if (field[i] == '"') {
            if (i + 2 < field.size() && field[i + 1] == '"') {
                out += '"';
                ++i;
                continue;
            }
            return false;
        }
        out += field[i];
    }
    return true;
}

std::string cppLiteral(const std::string& s)
{
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x\"\"", c);
            r += buf;
        } else {
            r += char(c);
        }
    }
    return r + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("texts_gen", "usage: texts_gen <blocks.txt> <out.cpp>"), 2;
    std::string blocksPath = argv[1];
    std::string dir = blocksPath.substr(0, blocksPath.find_last_of('/') + 1);
    std::ifstream blocks(blocksPath);
    if (!blocks)
        return fail(blocksPath, "cannot read"), 1;

    std::map<int, Entry> all;
    bool ok = true;
    std::string line;
    while (std::getline(blocks, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        std::string name;
        int first = 0, last = 0;
        if (!(ls >> name >> first >> last))
            return fail(blocksPath, "bad block line: " + line), 1;
        std::string path = dir + name + ".txt";
        std::ifstream in(path);
        if (!in)
            continue; // a block without texts yet
        int lineNo = 0;
        int previousId = -1;
        std::string t;
        while (std::getline(in, t)) {
            ++lineNo;
            std::string where = path + ":" + std::to_string(lineNo);
            if (!t.empty() && t.back() == '\r')
                ok = fail(where, "CR in line (files use LF only)");
            if (t.empty() || t[0] == '#')
                continue;
            size_t tab1 = t.find('\t');
            size_t tab2 = tab1 == std::string::npos ? tab1 : t.find('\t', tab1 + 1);
            if (tab2 == std::string::npos || t.find('\t', tab2 + 1) != std::string::npos) {
                ok = fail(where, "expected id<TAB>\"German\"<TAB>\"English\"");
                continue;
            }
            Entry e;
            try {
                size_t used = 0;
                e.id = std::stoi(t.substr(0, tab1), &used);
                if (used != tab1)
                    throw 1;
            } catch (...) {
                ok = fail(where, "id is not a number");
                continue;
            }
            if (!parseQuoted(t.substr(tab1 + 1, tab2 - tab1 - 1), e.de)
                || !parseQuoted(t.substr(tab2 + 1), e.en)) {
                ok = fail(where, "texts must be double-quoted");
                continue;
            }
            if (e.id < first || e.id > last)
                ok = fail(where, "id " + std::to_string(e.id) + " outside block " + name);
            if (all.count(e.id))
                ok = fail(where, "id " + std::to_string(e.id) + " given twice");
            else if (e.id < previousId)
                ok = fail(where, "id " + std::to_string(e.id) + " out of order (keep the file sorted by id)");
            previousId = e.id;
            all[e.id] = e;
        }
    }
    if (!ok)
        return 1;

    std::ostringstream out;
    out << "// Generated from shell/texts/*.txt; do not edit.\n"
        << "#include \"shell/texts/text_table.h\"\n\n"
        << "namespace kiv::texts {\n"
        << "const TextEntry kTextTable[] = {\n";
    for (const auto& [id, e] : all)
        out << "    {" << id << ", " << cppLiteral(e.de) << ", " << cppLiteral(e.en) << "},\n";
    if (all.empty())
        out << "    {0, \"\", \"\"},\n";
    out << "};\n"
        << "const int kTextCount = " << (all.empty() ? 0 : all.size()) << ";\n";
    // Direct index by id: the position in kTextTable, -1 for an id without a text.
    const int maxId = all.empty() ? 0 : all.rbegin()->first;
    out << "const int kTextMaxId = " << maxId << ";\n"
        << "const int16_t kTextIndex[] = {";
    int pos = 0;
    for (int id = 0; id <= maxId; ++id) {
        if (id % 32 == 0)
            out << "\n   ";
        auto it = all.find(id);
        out << " " << (it == all.end() ? -1 : pos) << ",";
        if (it != all.end())
            ++pos;
    }
    out << "\n};\n"
        << "} // namespace kiv::texts\n";

    // Rewrite only when the content changed, so nothing rebuilds needlessly.
    std::string text = out.str();
    std::ifstream old(argv[2]);
    std::stringstream oldText;
    oldText << old.rdbuf();
    if (oldText.str() != text) {
        std::ofstream o(argv[2]);
        o << text;
        if (!o)
            return fail(argv[2], "cannot write"), 1;
    }
    return 0;
}
