/*
 * Assembles RISC source in two passes over the same text. The first pass records each label's
 * address, lets unknown names stand for 0 and skips branch range checks, so forward references
 * still give every line its final size. The second pass sets final_pass and keeps the labels; it
 * rejects unknown names and out-of-range branches and yields the words. Each line is cut at ';',
 * and a label before ':' is recorded upper-cased. The rest, upper-cased, is tried against the
 * templates of all 64 opcodes, and the first whose mnemonic and operands both parse wins.
 */
#include "risc_assembler.h"

#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>

#include "risc/risc_opcodes.h"
#include "risc/risc_templates.h"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Rejects empty text, trailing characters and values beyond 32 bits. from_chars takes no sign or
// 0x prefix, so '-1' and '0x10' fail.
std::optional<uint32_t> number(std::string_view s, int base) {
  if (s.empty()) return std::nullopt;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool strip(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// Accepts R followed by a decimal 0 to 31: 'R01' gives 1, while 'R32' and 'R' fail.
std::optional<uint32_t> reg(std::string_view s) {
  if (!strip(s, "R")) return std::nullopt;
  const auto n = number(s, 10);
  if (!n || *n > 31) return std::nullopt;
  return n;
}

// The text must be '(' prefix value ')'. With an empty prefix the value is a register, otherwise a
// decimal number, so '(R14+12)' with prefix 'R14+' gives 12.
std::optional<uint32_t> in_parens(std::string_view s, std::string_view prefix) {
  if (!strip(s, "(") || !strip(s, prefix) || s.empty() || s.back() != ')') return std::nullopt;
  s.remove_suffix(1);
  return prefix.empty() ? reg(s) : number(s, 10);
}

struct assembler {
  std::map<std::string, uint32_t> labels;
  bool final_pass = false;

  // A label is looked up before hexadecimal, so a label spelled like a number hides that number.
  std::optional<uint32_t> address(std::string_view s) {
    const auto it = labels.find(std::string(s));
    if (it != labels.end()) return it->second;
    if (const auto v = number(s, 16)) return v;
    if (!final_pass) return 0;  // a label defined further down
    return std::nullopt;
  }

  // Parses one operand of code `code`; puts field bits into `word` and a
  // MOVEI immediate into `immediate`.
  bool operand(char code, char digit, std::string_view text, uint32_t at, uint32_t& word,
               std::optional<uint32_t>& immediate) {
    std::optional<uint32_t> field;
    switch (code) {
      case 'R': field = reg(text); break;
      case 'I': field = in_parens(text, ""); break;
      case '#':
        if (strip(text, "#")) field = number(text, 10);
        if (field && *field > 31) field.reset();
        break;
      case 'Q':
        if (strip(text, "#")) field = number(text, 10);
        if (field && (*field < 1 || *field > 32)) field.reset();
        // Only counts 1 to 32 are accepted, and the field keeps five bits, so #32 is stored as 0.
        if (field) *field &= 31;
        break;
      case '-':
        if (strip(text, "#")) field = number(text, 10);
        if (field && *field > 32) field.reset();
        // Stores 32 minus the count, modulo 32: #1 gives 31, #8 gives 24.
        if (field) *field = (32 - *field) & 31;
        break;
      case '4': field = in_parens(text, "R14+"); if (field && *field > 31) field.reset(); break;
      case '5': field = in_parens(text, "R15+"); if (field && *field > 31) field.reset(); break;
      case '$':
        if (strip(text, "(R14+") && !text.empty() && text.back() == ')')
          field = reg(text.substr(0, text.size() - 1));
        break;
      case '%':
        if (strip(text, "(R15+") && !text.empty() && text.back() == ')')
          field = reg(text.substr(0, text.size() - 1));
        break;
      case 'C':
        for (uint32_t c = 0; c < 32 && !field; ++c)
          if (risc_condition_name(c) == text) field = c;
        break;
      // MOVEI's operand adds no field bits; it becomes the extra words after the instruction.
      case 'K':
        if (!strip(text, "#")) return false;
        immediate = address(text);
        return immediate.has_value();
      case 'O': {
        const auto target = address(text);
        if (!target) return false;
        // The offset is in words, counted from the word after the instruction. At 0xF03000, a
        // target of 0xF0300A gives 4, and 0xF02FFE gives -2, stored as 30. Range and evenness are
        // checked only in the final pass, once labels hold real addresses.
        const int64_t delta = (static_cast<int64_t>(*target) - (static_cast<int64_t>(at) + 2)) / 2;
        if (final_pass && (delta < -16 || delta > 15 || (*target & 1))) return false;
        field = static_cast<uint32_t>(delta) & 31;
        break;
      }
      case 'P': if (text == "PC") field = 0; break;
      case 'X': if (text.empty()) field = 0; break;
      default: return false;
    }
    if (!field) return false;
    // digit '0' puts the field in bits 5 to 9; any other digit puts it in bits 0 to 4.
    word |= digit == '0' ? *field << 5 : *field;
    return true;
  }

  // Assembles one instruction; returns its words or nothing.
  std::optional<std::vector<uint16_t>> instruction(std::string_view line, uint32_t at) {
    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view mnemonic = line.substr(0, blank);
    const std::string_view rest = blank == std::string_view::npos ? "" : trim(line.substr(blank));
    for (uint32_t op = 0; op < 64; ++op) {
      const std::string_view t = risc_template(op, 0);
      const std::size_t space = t.find(' ');
      if (t.substr(0, space) != mnemonic) continue;
      const std::string_view codes = trim(t.substr(space));
      // One operand, or two separated by the first comma that is not in
      // a condition name (condition names hold no comma).
      std::string_view texts[2] = {rest, {}};
      // Operand codes are two characters each. With two operands the second pair sits at positions
      // 3 and 4, after a separator.
      const bool two = codes.size() > 2;
      if (two) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) continue;
        texts[0] = trim(rest.substr(0, comma));
        texts[1] = trim(rest.substr(comma + 1));
      }
      uint32_t word = risc_word(op);
      std::optional<uint32_t> immediate;
      bool ok = operand(codes[0], codes[1], texts[0], at, word, immediate);
      if (ok && two) ok = operand(codes[3], codes[4], texts[1], at, word, immediate);
      // A template whose mnemonic matches but whose operands fail is skipped, and the search goes
      // on to later opcodes with the same mnemonic.
      if (!ok) continue;
      std::vector<uint16_t> out{static_cast<uint16_t>(word)};
      // The immediate follows low half first: #00012345 adds the words 0x2345 then 0x0001.
      if (immediate) {
        out.push_back(static_cast<uint16_t>(*immediate & 0xFFFF));
        out.push_back(static_cast<uint16_t>(*immediate >> 16));
      }
      return out;
    }
    return std::nullopt;
  }

  risc_program pass(uint32_t origin, std::string_view source) {
    risc_program result;
    uint32_t at = origin;
    int line_number = 0;
    while (!source.empty()) {
      const std::size_t end = source.find('\n');
      std::string_view line = source.substr(0, end);
      source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
      ++line_number;
      if (const std::size_t c = line.find(';'); c != std::string_view::npos) line = line.substr(0, c);
      line = trim(line);
      if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        // A label takes the address of whatever comes next, on this line or a later one, so a line
        // holding only a label still records it.
        labels[upper(trim(line.substr(0, colon)))] = at;
        line = trim(line.substr(colon + 1));
      }
      if (line.empty()) continue;
      const auto words = instruction(upper(line), at);
      if (!words) {
        result.error = "line " + std::to_string(line_number) + ": " + std::string(line);
        return result;
      }
      result.words.insert(result.words.end(), words->begin(), words->end());
      at += static_cast<uint32_t>(words->size() * 2);
    }
    return result;
  }
};

}  // namespace

// A first-pass error is returned at once. Undefined labels surface only in the second pass, as an
// error naming their line.
risc_program risc_assemble(uint32_t origin, std::string_view source) {
  assembler a;
  const risc_program first = a.pass(origin, source);
  if (!first.error.empty()) return first;
  a.final_pass = true;
  return a.pass(origin, source);
}
