// Reading and writing template files: JSON through nlohmann-json, every key
// and value checked before any record is made, then the fields built by the
// same function as the built-in templates'.
#include "diagram/templates/template_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>

#include "diagram/templates/field_regions.h"
#include "diagram/templates/template_table.h"

namespace velorin::diagram {
namespace {

using nlohmann::json;
namespace lim = template_limits;

// The CSS colour keywords, which the figure's colour lookup knows by the same
// names, in alphabetical order for the binary search.
// clang-format off
constexpr std::array<std::string_view, 147> kColourNames = {
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black", "blanchedalmond", "blue",
    "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse", "chocolate", "coral", "cornflowerblue", "cornsilk",
    "crimson", "cyan", "darkblue", "darkcyan", "darkgoldenrod", "darkgray", "darkgreen", "darkgrey", "darkkhaki",
    "darkmagenta", "darkolivegreen", "darkorange", "darkorchid", "darkred", "darksalmon", "darkseagreen",
    "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise", "darkviolet", "deeppink", "deepskyblue",
    "dimgray", "dimgrey", "dodgerblue", "firebrick", "floralwhite", "forestgreen", "fuchsia", "gainsboro",
    "ghostwhite", "gold", "goldenrod", "gray", "green", "greenyellow", "grey", "honeydew", "hotpink", "indianred",
    "indigo", "ivory", "khaki", "lavender", "lavenderblush", "lawngreen", "lemonchiffon", "lightblue", "lightcoral",
    "lightcyan", "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink", "lightsalmon",
    "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue", "lightyellow", "lime",
    "limegreen", "linen", "magenta", "maroon", "mediumaquamarine", "mediumblue", "mediumorchid", "mediumpurple",
    "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue",
    "mintcream", "mistyrose", "moccasin", "navajowhite", "navy", "oldlace", "olive", "olivedrab", "orange",
    "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise", "palevioletred", "papayawhip", "peachpuff",
    "peru", "pink", "plum", "powderblue", "purple", "red", "rosybrown", "royalblue", "saddlebrown", "salmon",
    "sandybrown", "seagreen", "seashell", "sienna", "silver", "skyblue", "slateblue", "slategray", "slategrey",
    "snow", "springgreen", "steelblue", "tan", "teal", "thistle", "tomato", "turquoise", "violet", "wheat", "white",
    "whitesmoke", "yellow", "yellowgreen",
};
// clang-format on

// The drawn defaults, the built-in templates' own (diagram/templates/template_table.h).
constexpr double kDefaultLabelSize = 10;  // points

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

[[noreturn]] void fail(const std::string& what) { throw TemplateFileError(what); }

// "segment 3", "label 4 (\"Sand\")", "\"axes\"": where a fault lies.
struct Where {
    std::string text;
    std::string operator+(const std::string& s) const { return text.empty() ? s : text + ": " + s; }
};

std::string inQuotes(std::string_view s) { return json(std::string(s)).dump(); }

// Only the keys of `allowed`; every one of `required`.
void checkKeys(const json& object, const Where& where, std::initializer_list<const char*> allowed,
               std::initializer_list<const char*> required) {
    for (const auto& item : object.items()) {
        const std::string& key = item.key();
        const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; });
        if (!known) fail(where + "unknown key " + inQuotes(key));
    }
    for (const char* r : required)
        if (!object.contains(r)) fail(where + "\"" + r + "\" is missing");
}

enum class Lines { One, Several };

std::string text(const json& value, const Where& where, const char* key, std::size_t maxBytes, Lines lines,
                 bool mayBeEmpty = false) {
    if (!value.is_string()) fail(where + "\"" + key + "\" must be a text");
    const std::string& s = value.get_ref<const std::string&>();
    if (s.empty() && !mayBeEmpty) fail(where + "\"" + key + "\" is empty");
    if (s.size() > maxBytes) fail(where + "\"" + key + "\" is longer than " + std::to_string(maxBytes) + " bytes");
    for (unsigned char c : s) {
        if (c == '\n' && lines == Lines::Several) continue;
        if (c < 0x20 || c == 0x7f)
            fail(where + "\"" + key + "\" holds a control character" +
                 (lines == Lines::Several ? " (only \\n, a line break, may stand in it)" : ""));
    }
    return s;
}

double number(const json& value, const Where& where, const char* key) {
    if (!value.is_number()) fail(where + "\"" + key + "\" must be a number");
    const double d = value.get<double>();
    if (!std::isfinite(d)) fail(where + "\"" + key + "\" is too large");
    return d;
}

double numberIn(const json& value, const Where& where, const char* key, double low, double high) {
    const double d = number(value, where, key);
    if (d < low || d > high) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "\"%s\" must lie from %g to %g", key, low, high);
        fail(where + buf);
    }
    return d;
}

int whole(const json& value, const Where& where, const char* key) {
    if (!value.is_number_integer()) fail(where + "\"" + key + "\" must be a whole number");
    const auto n = value.get<long long>();
    if (n < 1 || n > 1000000) fail(where + "\"" + key + "\" must count from 1");
    return static_cast<int>(n);
}

std::string shortest(double d) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// "(T, L, R)" with the given brackets, each number in its shortest exact form.
std::string tripleIn(const char* open, const TernaryTriple& p, const char* close) {
    std::string out = open;
    out += shortest(p.t);
    out += ", ";
    out += shortest(p.l);
    out += ", ";
    out += shortest(p.r);
    out += close;
    return out;
}

std::string tripleText(const TernaryTriple& p) { return tripleIn("(", p, ")"); }

TernaryTriple triple(const json& value, const Where& where, const char* key) {
    if (!value.is_array() || value.size() != 3 ||
        !std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_number(); }))
        fail(where + "\"" + key + "\" must be three numbers [T, L, R]");
    const TernaryTriple p{value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
    if (!std::isfinite(p.t) || !std::isfinite(p.l) || !std::isfinite(p.r) || !std::isfinite(p.t + p.l + p.r))
        fail(where + "\"" + key + "\" holds a number too large");
    return p;
}

// A boundary's end: on the closed triangle, its components adding up to 1
// after rounding to two decimals, halves to even, as a data row's must.
TernaryTriple segmentEnd(const json& value, const Where& where, const char* key) {
    const TernaryTriple p = triple(value, where, key);
    const double sum = (p.t + p.l) + p.r;
    if (std::nearbyint(sum * 100.0) / 100.0 != 1.0)
        fail(where + "\"" + key + "\" " + tripleText(p) + " adds up to " + shortest(sum) + ", not 1");
    if (p.t < 0 || p.l < 0 || p.r < 0)
        fail(where + "\"" + key + "\" " + tripleText(p) + " lies outside the triangle: a component below 0");
    return p;
}

// A text's point: any positive sum; divided by it, no further out than kFarthestText.
TernaryTriple textPoint(const json& value, const Where& where) {
    const TernaryTriple p = triple(value, where, "at");
    const double sum = p.t + p.l + p.r;
    if (!(sum > 0)) fail(where + "\"at\" " + tripleText(p) + " must add up to more than 0");
    const TernaryTriple n = normalised(p);
    if (std::min({n.t, n.l, n.r}) < lim::kFarthestText)
        fail(where + "\"at\" " + tripleText(p) + " lies too far outside the triangle (below " +
             shortest(lim::kFarthestText) + " once divided by its sum)");
    return p;
}

std::string colour(const json& value, const Where& where) {
    const std::string c = text(value, where, "colour", lim::kMaxTextBytes, Lines::One);
    if (!isTemplateColour(c))
        fail(where + "\"colour\" " + inQuotes(c) + " is no colour: give a CSS colour name or #rrggbb");
    return lowered(c);
}

template <class Enum>
Enum choice(const json& value, const Where& where, const char* key,
            std::initializer_list<std::pair<const char*, Enum>> options) {
    std::string names;
    if (value.is_string())
        for (const auto& [name, e] : options)
            if (value.get_ref<const std::string&>() == name) return e;
    for (const auto& [name, e] : options) names += (names.empty() ? "\"" : " or \"") + std::string(name) + "\"";
    fail(where + "\"" + key + "\" must be " + names);
}

// The texts' drawn properties: at, text, colour, size, opacity, rotation, anchor.
FieldLabel drawnText(const json& object, const Where& where, FieldLabel defaults) {
    FieldLabel l = std::move(defaults);
    l.at = object.contains("at") ? textPoint(object["at"], where) : l.at;
    l.text = text(object["text"], where, "text", lim::kMaxTextBytes, Lines::Several);
    if (object.contains("colour")) l.colour = colour(object["colour"], where);
    if (object.contains("size")) l.size = numberIn(object["size"], where, "size", lim::kMinTextSize, lim::kMaxTextSize);
    if (object.contains("opacity")) l.opacity = numberIn(object["opacity"], where, "opacity", 0, 1);
    if (object.contains("rotation"))
        l.rotation = numberIn(object["rotation"], where, "rotation", -lim::kMaxRotation, lim::kMaxRotation);
    if (object.contains("anchor"))
        l.anchor = choice<TextAnchor>(object["anchor"], where, "anchor",
                                      {{"default", TextAnchor::Default}, {"centred", TextAnchor::Centred}});
    return l;
}

FieldLabel citationDefaults() {
    return {rows::kCitationAt,  "", rows::kCitationColour, rows::kCitationSize,
            rows::kTextOpacity, 0,  TextAnchor::Default};
}

FieldLabel labelDefaults() {
    return {{}, "", rows::kFieldNameColour, kDefaultLabelSize, rows::kTextOpacity, 0, TextAnchor::Default};
}

enum class Role { Field, Group, Note };

const json& arrayAt(const json& top, const char* key, std::size_t most) {
    const json& a = top[key];
    if (!a.is_array()) fail(std::string("\"") + key + "\" must be a list");
    if (a.size() > most) fail(std::string("\"") + key + "\" holds more than " + std::to_string(most) + " entries");
    return a;
}

// "label 4 (\"Silty\\nClay\")": a label's number and its text as written in the file.
Where labelWhere(std::size_t index, const json& label) {
    std::string where = "label " + std::to_string(index + 1);
    if (label.is_object() && label.contains("text") && label["text"].is_string()) {
        const std::string& t = label["text"].get_ref<const std::string&>();
        if (t.size() <= 60) where += " (" + inQuotes(t) + ")";
    }
    return {where};
}

// The JSON document, with each object's keys checked for repeats (the parser
// would keep the last silently) and its nesting for depth.
json parseJson(std::string_view text) {
    std::vector<std::set<std::string>> keys;
    const json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
        if (depth > lim::kMaxDepth) fail("the JSON nests deeper than " + std::to_string(lim::kMaxDepth) + " levels");
        switch (event) {
        case json::parse_event_t::object_start: keys.emplace_back(); break;
        case json::parse_event_t::object_end:
            if (!keys.empty()) keys.pop_back();
            break;
        case json::parse_event_t::key:
            if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
                fail("the key " + parsed.dump() + " appears twice in one object");
            break;
        default: break;
        }
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), check);
    } catch (const json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
        std::string what = e.what();
        const std::string at = "parse error at ";
        const std::size_t k = what.find(at);
        if (k != std::string::npos) what = what.substr(k + at.size());
        fail("not valid JSON: " + what);
    } catch (const json::exception& e) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e999'"
        std::string what = e.what();
        const std::size_t k = what.find("] ");
        if (what.rfind("[json.exception.", 0) == 0 && k != std::string::npos) what = what.substr(k + 2);
        fail("not valid JSON: " + what);
    }
}

}  // namespace

bool isTemplateColour(std::string_view name) {
    const std::string c = lowered(name);
    if (!c.empty() && c[0] == '#') {
        const bool hex = std::all_of(c.begin() + 1, c.end(),
                                     [](char h) { return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f'); });
        return hex && (c.size() == 4 || c.size() == 7);
    }
    return std::binary_search(kColourNames.begin(), kColourNames.end(), std::string_view(c));
}

TemplateFile parseTemplateFile(std::string_view input) {
    if (input.size() > lim::kMaxFileBytes)
        fail("the file holds more than " + std::to_string(lim::kMaxFileBytes) + " bytes");
    const json top = parseJson(input);
    if (!top.is_object()) fail("a template file holds one JSON object, { ... }");
    checkKeys(top, {}, {"name", "axes", "citation", "hint", "source", "comment", "segments", "labels", "gaps"},
              {"name", "axes", "citation", "segments", "labels"});

    TemplateFile out;
    ClassificationTemplate& t = out.drawing;
    t.diagramType = text(top["name"], {}, "name", lim::kMaxNameBytes, Lines::One);
    if (top.contains("hint")) out.hint = text(top["hint"], {}, "hint", lim::kMaxTextBytes, Lines::Several);
    if (top.contains("source")) out.source = text(top["source"], {}, "source", lim::kMaxSourceBytes, Lines::Several);
    if (top.contains("comment")) text(top["comment"], {}, "comment", lim::kMaxSourceBytes, Lines::Several);

    const json& axes = top["axes"];
    const Where axesWhere{"\"axes\""};
    if (!axes.is_object()) fail(axesWhere + "must be an object with \"top\", \"left\" and \"right\"");
    checkKeys(axes, axesWhere, {"top", "left", "right"}, {"top", "left", "right"});
    t.titles = {text(axes["top"], axesWhere, "top", lim::kMaxTextBytes, Lines::One),
                text(axes["left"], axesWhere, "left", lim::kMaxTextBytes, Lines::One),
                text(axes["right"], axesWhere, "right", lim::kMaxTextBytes, Lines::One)};

    const json& citation = top["citation"];
    const Where citationWhere{"\"citation\""};
    if (citation.is_string()) {
        t.citation = citationDefaults();
        t.citation.text = text(citation, {}, "citation", lim::kMaxTextBytes, Lines::Several);
    } else if (citation.is_object()) {
        checkKeys(citation, citationWhere, {"text", "at", "colour", "size", "opacity", "rotation", "anchor"}, {"text"});
        t.citation = drawnText(citation, citationWhere, citationDefaults());
    } else {
        fail("\"citation\" must be a text, or an object with its \"text\"");
    }

    const json& segments = arrayAt(top, "segments", lim::kMaxSegments);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const json& s = segments[i];
        const Where where{"segment " + std::to_string(i + 1)};
        if (!s.is_object()) fail(where + "must be an object with \"from\" and \"to\"");
        checkKeys(s, where, {"from", "to", "colour", "style"}, {"from", "to"});
        BoundarySegment seg{segmentEnd(s["from"], where, "from"), segmentEnd(s["to"], where, "to"),
                            rows::kSegmentColour, LineStyle::Solid};
        if (s.contains("colour")) seg.colour = colour(s["colour"], where);
        if (s.contains("style"))
            seg.style = choice<LineStyle>(s["style"], where, "style",
                                          {{"solid", LineStyle::Solid}, {"dashed", LineStyle::Dashed}});
        t.segments.push_back(std::move(seg));
    }

    // The labels, then their roles: group members are named by their fields'
    // names, which are known once every label is read.
    const json& labels = arrayAt(top, "labels", lim::kMaxLabels);
    std::vector<Role> roles;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const json& l = labels[i];
        const Where where = labelWhere(i, l);
        if (!l.is_object()) fail(where + "must be an object with \"at\" and \"text\"");
        checkKeys(l, where,
                  {"at", "text", "colour", "size", "opacity", "rotation", "anchor", "role", "members", "across"},
                  {"at", "text"});
        t.labels.push_back(drawnText(l, where, labelDefaults()));
        const Role role = l.contains("role")
                              ? choice<Role>(l["role"], where, "role",
                                             {{"field", Role::Field}, {"group", Role::Group}, {"note", Role::Note}})
                              : Role::Field;
        roles.push_back(role);
        const int number = static_cast<int>(i + 1);
        if (role == Role::Note) out.notes.push_back(number);
        if (l.contains("members") && role != Role::Group)
            fail(where + "\"members\" belong to a label whose \"role\" is \"group\"");
        if (role == Role::Group && !l.contains("members"))
            fail(where + "\"members\" is missing: a group label lists the fields of its group");
        if (l.contains("across")) {
            if (role != Role::Field) fail(where + "\"across\" belongs to a label that names a field");
            const int seg = whole(l["across"], where, "across");
            if (static_cast<std::size_t>(seg) > t.segments.size())
                fail(where + "\"across\": there is no segment " + std::to_string(seg));
            out.across.push_back({number, seg});
        }
    }
    std::set<int> grouped;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (roles[i] != Role::Group) continue;
        const Where where = labelWhere(i, labels[i]);
        const json& members = labels[i]["members"];
        if (!members.is_array() || members.empty())
            fail(where + "\"members\" must list the names of the group's fields");
        std::vector<int> numbers;
        for (const json& m : members) {
            const std::string name = text(m, where, "members", lim::kMaxTextBytes, Lines::One);
            std::vector<int> naming;
            for (std::size_t k = 0; k < t.labels.size(); ++k)
                if (roles[k] == Role::Field && fieldName(t.labels[k].text) == name)
                    naming.push_back(static_cast<int>(k + 1));
            if (naming.empty()) fail(where + "\"members\": no label names a field " + inQuotes(name));
            if (naming.size() > 1) fail(where + "\"members\": more than one label names a field " + inQuotes(name));
            if (!grouped.insert(naming[0]).second)
                fail(where + "\"members\": the field " + inQuotes(name) + " is a member of another group already");
            numbers.push_back(naming[0]);
        }
        out.groupMembers.push_back(std::move(numbers));
        out.groups.push_back({static_cast<int>(i + 1), {}});
    }
    for (std::size_t g = 0; g < out.groups.size(); ++g) out.groups[g].members = out.groupMembers[g];

    if (top.contains("gaps")) {
        const json& gaps = arrayAt(top, "gaps", lim::kMaxGaps);
        for (std::size_t i = 0; i < gaps.size(); ++i) {
            const json& g = gaps[i];
            const Where where{"gap " + std::to_string(i + 1)};
            if (!g.is_object()) fail(where + "must be an object with \"segment\", \"end\" and \"onto\"");
            checkKeys(g, where, {"segment", "end", "onto"}, {"segment", "end", "onto"});
            const int seg = whole(g["segment"], where, "segment"), onto = whole(g["onto"], where, "onto");
            for (int n : {seg, onto})
                if (static_cast<std::size_t>(n) > t.segments.size())
                    fail(where + "there is no segment " + std::to_string(n));
            if (seg == onto) fail(where + "a segment's gap is closed onto another segment");
            out.gaps.push_back(
                {seg, choice<rows::End>(g["end"], where, "end", {{"from", rows::End::From}, {"to", rows::End::To}}),
                 onto});
        }
    }

    try {
        out.fields = buildFields(t, out.fieldTable());
    } catch (const FieldsError& e) {
        fail(e.fault());
    }
    return out;
}

TemplateFile readTemplateFile(const std::string& path) {
    // Opened without waiting (a FIFO would block) and read only when it is a
    // regular file, checked on the open file itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) fail(std::string("cannot be opened: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) fail("is not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > lim::kMaxFileBytes)
        fail("the file holds more than " + std::to_string(lim::kMaxFileBytes) + " bytes");
    // Read to the end, one byte past the limit at most: the file may grow.
    std::string text;
    char chunk[1 << 14];
    while (text.size() <= lim::kMaxFileBytes) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return parseTemplateFile(text);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

std::string num(double d) { return shortest(d == 0 ? 0.0 : d); }  // -0 written as 0

std::string tripleJson(const TernaryTriple& p) {
    return tripleIn("[", {p.t == 0 ? 0.0 : p.t, p.l == 0 ? 0.0 : p.l, p.r == 0 ? 0.0 : p.r}, "]");
}

// The properties of a drawn text that differ from `defaults`.
std::string textKeys(const FieldLabel& l, const FieldLabel& defaults) {
    std::string out;
    if (l.at != defaults.at) out += "\"at\": " + tripleJson(l.at) + ", ";
    out += "\"text\": " + inQuotes(l.text);
    if (l.colour != defaults.colour) out += ", \"colour\": " + inQuotes(l.colour);
    if (l.size != defaults.size) out += ", \"size\": " + num(l.size);
    if (l.opacity != defaults.opacity) out += ", \"opacity\": " + num(l.opacity);
    if (l.rotation != defaults.rotation) out += ", \"rotation\": " + num(l.rotation);
    if (l.anchor != defaults.anchor)
        out += std::string(", \"anchor\": ") + (l.anchor == TextAnchor::Centred ? "\"centred\"" : "\"default\"");
    return out;
}

// Whether label `number` names a field: it is neither a group label nor a note.
bool namesAField(const rows::FieldTable& table, int number) {
    if (std::find(table.notes.begin(), table.notes.end(), number) != table.notes.end()) return false;
    return std::none_of(table.groups.begin(), table.groups.end(),
                        [&](const rows::GroupRow& g) { return g.label == number; });
}

}  // namespace

std::string templateFileText(const ClassificationTemplate& tmpl, const rows::FieldTable& table, std::string_view hint,
                             std::string_view source) {
    std::string out = "{\n";
    out += "  \"name\": " + inQuotes(tmpl.diagramType) + ",\n";
    out += "  \"axes\": {\"top\": " + inQuotes(tmpl.titles.top) + ", \"left\": " + inQuotes(tmpl.titles.left) +
           ", \"right\": " + inQuotes(tmpl.titles.right) + "},\n";
    const FieldLabel citation = citationDefaults();
    FieldLabel plain = tmpl.citation;
    plain.text = "";
    if (plain == citation)
        out += "  \"citation\": " + inQuotes(tmpl.citation.text) + ",\n";
    else
        out += "  \"citation\": {" + textKeys(tmpl.citation, citation) + "},\n";
    if (!hint.empty()) out += "  \"hint\": " + inQuotes(hint) + ",\n";
    if (!source.empty()) out += "  \"source\": " + inQuotes(source) + ",\n";

    out += "  \"segments\": [";
    for (std::size_t i = 0; i < tmpl.segments.size(); ++i) {
        const BoundarySegment& s = tmpl.segments[i];
        out += std::string(i ? "," : "") + "\n    {\"from\": " + tripleJson(s.from) + ", \"to\": " + tripleJson(s.to);
        if (s.colour != rows::kSegmentColour) out += ", \"colour\": " + inQuotes(s.colour);
        if (s.style == LineStyle::Dashed) out += ", \"style\": \"dashed\"";
        out += "}";
    }
    out += tmpl.segments.empty() ? "],\n" : "\n  ],\n";

    out += "  \"labels\": [";
    for (std::size_t i = 0; i < tmpl.labels.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        FieldLabel defaults = labelDefaults();
        defaults.at = {std::nan(""), 0, 0};  // "at" is always written
        out += std::string(i ? "," : "") + "\n    {" + textKeys(tmpl.labels[i], defaults);
        if (std::find(table.notes.begin(), table.notes.end(), number) != table.notes.end())
            out += ", \"role\": \"note\"";
        for (const rows::GroupRow& g : table.groups) {
            if (g.label != number) continue;
            out += ", \"role\": \"group\", \"members\": [";
            for (std::size_t m = 0; m < g.members.size(); ++m) {
                const std::string name = fieldName(tmpl.labels[static_cast<std::size_t>(g.members[m] - 1)].text);
                int naming = 0;
                for (std::size_t k = 0; k < tmpl.labels.size(); ++k)
                    naming += namesAField(table, static_cast<int>(k + 1)) && fieldName(tmpl.labels[k].text) == name;
                if (naming != 1)
                    throw std::invalid_argument("more than one label of \"" + tmpl.diagramType + "\" names a field " +
                                                inQuotes(name));
                out += (m ? ", " : "") + inQuotes(name);
            }
            out += "]";
        }
        for (const rows::AcrossRow& a : table.across)
            if (a.label == number) out += ", \"across\": " + std::to_string(a.segment);
        out += "}";
    }
    out += tmpl.labels.empty() ? "]" : "\n  ]";

    if (!table.closures.empty()) {
        out += ",\n  \"gaps\": [";
        for (std::size_t i = 0; i < table.closures.size(); ++i) {
            const rows::ClosureRow& c = table.closures[i];
            out += std::string(i ? "," : "") + "\n    {\"segment\": " + std::to_string(c.segment) +
                   ", \"end\": " + (c.end == rows::End::From ? "\"from\"" : "\"to\"") +
                   ", \"onto\": " + std::to_string(c.onto) + "}";
        }
        out += "\n  ]";
    }
    out += "\n}\n";
    return out;
}

}  // namespace velorin::diagram
