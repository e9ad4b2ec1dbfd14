/*
 * Parses the text of an IGES file into directory entries and raw parameter lines, then hands out
 * the parameters of one entity at a time as strings that an iterator turns into numbers and
 * points. Parsing comes first, since it also sets the two delimiters by which parameter data is
 * split later. Parameter data is not checked while parsing; its range, its back pointers and its
 * strings are tested when an entity is asked for. Failures are returned as status codes through
 * the error trace.
 */
#include "geodane/IgesFile.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Used both as the length of a line's data and as the zero-based index of its section letter,
// which sits in column 73.
constexpr std::size_t kDataColumns = 72;
constexpr std::size_t kParameterColumns = 64;
constexpr std::size_t kLineLength = 80;

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// An integer field; a blank field is 0.
std::optional<int> ParseInteger(std::string_view text)
{
    // Fields are padded to a fixed width, and std::from_chars skips no blanks and accepts no
    // leading plus, so both are removed first.
    text = Trimmed(text);
    if (text.empty())
        return 0;
    if (text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be used up: "12" gives 12, while "1 2", "3.0" and a number too large
    // for int give no value.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A delimiter must be printable and must not be a character that can occur in a number or in the
// "nH" prefix of a string, or fields could not be split unambiguously.
bool IsDelimiterChar(char c)
{
    return c > ' ' && c < 127 && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.' && c != 'H' &&
           c != 'D' && c != 'E' && c != 'd' && c != 'e';
}

} // namespace

// Entries and parameter lines are stored only after every check has passed, so a failed parse
// leaves both empty.
int IgesFile::Parse(std::string_view bytes)
{
    m_entries.clear();
    m_parameterLines.clear();
    m_parameterDelimiter = ',';
    m_recordDelimiter = ';';
    if (bytes.size() > kMaxBytes)
        return IwErrorTrace::Fail("IgesFile::Parse: file too large");

    // The section letters must come in this order; each section may be empty.
    const std::string order = "SGDPT";
    std::size_t section = 0;
    std::string global;
    // Directory lines are views into the input and serve only during this call; parameter lines
    // are copied because they are kept after it.
    std::vector<std::string_view> directory;
    std::vector<std::string> parameters;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // At least 73 characters are needed for the section letter to exist; the sequence number
        // after it may be cut short.
        if (line.size() <= kDataColumns || line.size() > kLineLength)
            return IwErrorTrace::Fail("IgesFile::Parse: a line is not in the 80-column form");
        // Searching from the current section accepts the same letter or a later one. After 'D'
        // (index 2), 'P' is found at 3, but 'G' is not found and the file is refused.
        const std::size_t at = order.find(line[kDataColumns], section);
        if (at == std::string::npos) {
            m_entries.clear();
            return IwErrorTrace::Fail("IgesFile::Parse: unknown or misplaced section letter");
        }
        section = at;
        const std::string_view data = line.substr(0, kDataColumns);
        switch (line[kDataColumns]) {
        case 'G':
            global.append(data);
            break;
        case 'D':
            directory.push_back(data);
            break;
        case 'P':
            parameters.emplace_back(data);
            break;
        default:
            break;
        }
    }
    if (ParseGlobal(global) != IW_SUCCESS)
        return IW_ERR_FAILURE;
    if (directory.size() % 2 != 0)
        return IwErrorTrace::Fail("IgesFile::Parse: a directory entry lacks its second line");

    std::vector<IgesDirectoryEntry> entries;
    entries.reserve(directory.size() / 2);
    for (std::size_t i = 0; i < directory.size(); i += 2) {
        int fields[20] = {};
        for (int f = 0; f < 20; ++f) {
            // Field 18 is the entity label (text); field 9 is the status digits, which parse as a number.
            if (f == 17)
                continue;
            // Each entry is two lines of 8-character fields: f = 13 reads columns 25-32 of the
            // second line. For f = 9 and 19 the offset is 72, the very end of the view, which
            // gives an empty text and so 0.
            const std::string_view text = directory[i + std::size_t(f / 10)].substr(std::size_t(f % 10) * 8, 8);
            const std::optional<int> v = ParseInteger(text);
            if (!v)
                return IwErrorTrace::Fail("IgesFile::Parse: a directory field is not a number");
            fields[f] = *v;
        }
        if (fields[0] != fields[10])
            return IwErrorTrace::Fail(
                "IgesFile::Parse: the two lines of a directory entry name different entity types");
        IgesDirectoryEntry e;
        e.entityType = fields[0];
        e.parameterStart = fields[1];
        e.level = fields[4];
        e.transformation = fields[6];
        e.color = fields[12];
        e.parameterLineCount = fields[13];
        e.form = fields[14];
        e.label = std::string(Trimmed(directory[i + 1].substr(56, 8)));
        entries.push_back(std::move(e));
    }
    m_entries = std::move(entries);
    m_parameterLines = std::move(parameters);
    return IW_SUCCESS;
}

// For "1H,,1H;," the first read takes ',' and stops at index 3, where that same delimiter must
// follow; the second read then takes ';'. An empty section keeps the defaults.
int IgesFile::ParseGlobal(const std::string& text)
{
    // The first two global fields name the delimiters, each as a one-character string "1Hx" or left empty for the
    // defaults "," and ";". An empty first field is followed by the default parameter delimiter itself.
    std::size_t pos = 0;
    auto readDelimiter = [&](char& out) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (text.compare(pos, 2, "1H") == 0 && pos + 2 < text.size()) {
            out = text[pos + 2];
            pos += 3;
        }
    };
    if (text.empty())
        return IW_SUCCESS;
    readDelimiter(m_parameterDelimiter);
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos >= text.size() || text[pos] != m_parameterDelimiter)
        return IwErrorTrace::Fail("IgesFile::Parse: the global section does not start with the delimiters");
    ++pos;
    readDelimiter(m_recordDelimiter);
    if (!IsDelimiterChar(m_parameterDelimiter) || !IsDelimiterChar(m_recordDelimiter) ||
        m_parameterDelimiter == m_recordDelimiter)
        return IwErrorTrace::Fail("IgesFile::Parse: unusable delimiters");
    return IW_SUCCESS;
}

// Pointers are the odd, one-based numbers of an entry's first line, so 1, 3 and 5 give indices 0,
// 1 and 2. The returned address is valid until the next parse.
const IgesDirectoryEntry* IgesFile::Entry(int dePointer) const
{
    if (dePointer < 1 || dePointer % 2 == 0)
        return nullptr;
    const std::size_t index = std::size_t(dePointer - 1) / 2;
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

int IgesFile::Parameters(int dePointer, std::vector<std::string>& fields) const
{
    fields.clear();
    const IgesDirectoryEntry* e = Entry(dePointer);
    if (!e)
        return IwErrorTrace::Fail("IgesFile::Parameters: no such entity");
    // The start is tested before it is subtracted, and the count is compared with the lines left,
    // so no sum can overflow. With 10 lines and a start of 9, a count of 2 fits and 3 is refused.
    if (e->parameterStart < 1 || e->parameterLineCount < 1 ||
        std::size_t(e->parameterStart - 1) >= m_parameterLines.size() ||
        std::size_t(e->parameterLineCount) > m_parameterLines.size() - std::size_t(e->parameterStart - 1))
        return IwErrorTrace::Fail("IgesFile::Parameters: the parameter data lies outside the parameter section");

    std::string text;
    for (int i = 0; i < e->parameterLineCount; ++i) {
        const std::string& line = m_parameterLines[std::size_t(e->parameterStart - 1 + i)];
        // Columns 65-72 point back to the entity's directory entry.
        const std::optional<int> back = ParseInteger(std::string_view(line).substr(kParameterColumns));
        if (!back || *back != dePointer)
            return IwErrorTrace::Fail("IgesFile::Parameters: a parameter line belongs to another entity");
        // The lines are joined without a separator, so a string may continue from one line to the
        // next.
        text.append(line, 0, kParameterColumns);
    }

    // Fields up to the record delimiter; strings "nH..." may hold either delimiter.
    std::string field;
    // The first field is the entity type and is dropped, so "110,1.,,3;" gives "1.", "" and "3".
    bool sawType = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (c == m_parameterDelimiter || c == m_recordDelimiter) {
            if (sawType)
                fields.push_back(std::string(Trimmed(field)));
            sawType = true;
            field.clear();
            if (c == m_recordDelimiter)
                return IW_SUCCESS;
            ++pos;
            continue;
        }
        // A count can only open a field. In "5HA,B;C," the five characters "A,B;C" are taken
        // whole, with the "5H" kept in front; digits without an 'H' fall through as ordinary
        // characters.
        if (c >= '0' && c <= '9' && Trimmed(field).empty()) {
            std::size_t digitsEnd = pos;
            while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9')
                ++digitsEnd;
            if (digitsEnd < text.size() && text[digitsEnd] == 'H') {
                const std::optional<int> n = ParseInteger(std::string_view(text).substr(pos, digitsEnd - pos));
                if (!n || std::size_t(*n) > text.size() - digitsEnd - 1) {
                    fields.clear();
                    return IwErrorTrace::Fail("IgesFile::Parameters: a string runs past the parameter data");
                }
                field.append(text, pos, digitsEnd + 1 + std::size_t(*n) - pos);
                pos = digitsEnd + 1 + std::size_t(*n);
                continue;
            }
        }
        field.push_back(c);
        ++pos;
    }
    fields.clear();
    return IwErrorTrace::Fail("IgesFile::Parameters: the parameter data ends without its record delimiter");
}

// Reads the current field without moving on, so the caller advances. The value is left unchanged
// on failure.
int IgesParamIterator::ReadReal(double& value) const
{
    if (AtEnd())
        return IwErrorTrace::Fail("IgesParamIterator::ReadReal: the parameter data ended early");
    std::string text(Trimmed(m_fields[m_index]));
    if (text.empty()) {
        value = 0.0;
        return IW_SUCCESS;
    }
    // Exponents may be written with 'D', which std::from_chars does not know: "1.5D2" becomes
    // "1.5E2", or 150. The text is a copy, so the stored field stays as it was.
    for (char& c : text)
        if (c == 'D' || c == 'd')
            c = 'E';
    const char* begin = text.data();
    if (*begin == '+')
        ++begin;
    double v = 0;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
    // The finite test is needed because std::from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return IwErrorTrace::Fail("IgesParamIterator::ReadReal: not a finite real");
    value = v;
    return IW_SUCCESS;
}

// Like the real reader, it does not advance; a blank field gives 0 and "3.0" is refused.
int IgesParamIterator::ReadInteger(int& value) const
{
    if (AtEnd())
        return IwErrorTrace::Fail("IgesParamIterator::ReadInteger: the parameter data ended early");
    const std::optional<int> v = ParseInteger(m_fields[m_index]);
    if (!v)
        return IwErrorTrace::Fail("IgesParamIterator::ReadInteger: not an integer");
    value = *v;
    return IW_SUCCESS;
}

// Moves past each coordinate it has read. On failure the iterator stays on the bad field, and the
// coordinates before it have already been overwritten.
int IgesParamIterator::ReadPoint(IwVector3d& point)
{
    for (std::size_t i = 0; i < 3; ++i) {
        const int status = ReadReal(point[i]);
        if (status != IW_SUCCESS)
            return status;
        Advance();
    }
    return IW_SUCCESS;
}
