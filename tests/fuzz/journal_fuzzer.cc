// The journal's decoder, fed the input in pieces whose size the input's first byte chooses.
// Findings: a line that is no valid UTF-8, holds a line end or passes the cap, lines that depend on
// where the pieces fall, and a decoder that stops giving what follows.
#include <glib.h>

#include <string>
#include <vector>

#include "app/services/journal.h"
#include "fuzz_support.h"

namespace {

using setup_app::JournalDecoder;

// Valid UTF-8, NUL bytes included (GLib's check stops at them).
bool validUtf8(const std::string& text) {
  const char* start = text.data();
  const char* const end = start + text.size();
  while (start < end) {
    const char* stop = nullptr;
    if (g_utf8_validate_len(start, static_cast<gsize>(end - start), &stop)) return true;
    if (*stop != '\0') return false;
    start = stop + 1;
  }
  return true;
}

std::vector<std::string> decodeInPieces(std::string_view input, std::size_t piece) {
  JournalDecoder decoder;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < input.size(); at += piece) decoder.feed(input.substr(at, piece), lines);
  // Whatever came before, once a line has ended a plain line comes through as it is, at once.
  decoder.feed("\n", lines);
  const std::size_t before = lines.size();
  decoder.feed("plain\n", lines);
  if (lines.size() != before + 1 || lines.back() != "plain")
    fuzz_support::fail("the decoder holds back or changes what follows the input");
  decoder.finish(lines);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto lines = decodeInPieces(input, piece);
  for (const auto& line : lines) {
    if (!validUtf8(line)) fuzz_support::fail("a line is not UTF-8");
    if (line.find_first_of("\r\n") != std::string::npos) fuzz_support::fail("a line holds a line end");
    if (line.size() > JournalDecoder::kMaxLineLength + JournalDecoder::kCutMark.size())
      fuzz_support::fail("a line of " + std::to_string(line.size()) + " bytes passed the cap");
  }
  if (decodeInPieces(input, input.size() + 1) != lines) fuzz_support::fail("the lines depend on the pieces");
  return 0;
}
