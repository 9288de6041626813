// SPDX-License-Identifier: MIT
#include "frame/verbs.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "c_source/reader.hpp"
#include "c_source/writer.hpp"
#include "conversion/clean_filter.hpp"
#include "conversion/picture_files.hpp"
#include "fonts/font_files.hpp"
#include "frame/c_source_words.hpp"
#include "frame/font_words.hpp"
#include "frame/picture_words.hpp"

namespace bitmaptext {
namespace {

// --layout=NAME: the layout, none when the option is absent, or the diagnostic that refuses
// the name.
std::optional<byte_layout> layout_option(const verb_call& call, outcome& refused) {
  const std::optional<std::string_view> name = call.option("--layout=");
  // Nothing is returned both for an absent option and for a refused name, and only the second sets
  // `refused`, so a caller must test refused.status before it uses the layout.
  if (!name) return std::nullopt;
  const std::optional<byte_layout> layout = layout_named(*name);
  if (!layout) refused = option_refused(unknown_layout_words(*name));
  return layout;
}

}  // namespace

outcome show_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options) {
  // The option is looked up by its whole spelling, "=hex" included, so it counts as a flag and no
  // value is parsed.
  const show_options show{call.option("--rest=hex").has_value(), options.conversion};
  const font_failure shown = show_any_file(in_fd, out_fd, show);
  return font_file_outcome(shown);
}

outcome clean_verb(const verb_call&, int in_fd, int out_fd, const frame_options& options) {
  font_failure cleaned;
  // Only the file part of the font_failure is filled in, which lets this verb end through the same
  // font_file_outcome as show and pack.
  cleaned.file = file_failure{clean_file(in_fd, out_fd, options.conversion, pack_any_text)};
  return font_file_outcome(cleaned);
}

outcome pack_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options) {
  const pack_options pack{{call.option("--strict").has_value()}, options.conversion};
  const font_failure packed = pack_any_file(in_fd, out_fd, pack);
  return font_file_outcome(packed);
}

outcome carray_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options) {
  outcome refused;
  const std::optional<byte_layout> layout = layout_option(call, refused);
  if (refused.status != exit_status::converted) return refused;
  const std::optional<std::string_view> given = call.option("--name=");
  // --name= wins, then a name made from the input file's, then "pictures" for standard input,
  // which has no file name.
  const std::string name = given                  ? std::string(*given)
                           : call.file != nullptr ? c_identifier_from(call.file)
                                                  : std::string("pictures");
  if (!is_c_identifier(name)) return option_refused("--name=" + name + " is not a C identifier");
  c_source_options source;
  source.layout = layout.value_or(byte_layout::rows);
  source.name = name;
  source.header = call.option("--header").has_value();
  source.attribute = call.option("--attribute=").value_or("");
  if (!is_c_attribute(source.attribute)) return option_refused(attribute_words(source.attribute));
  std::vector<std::string_view> includes;
  // option() gives only the first match, so the arguments are walked here to take each --include=
  // in the order given; the first bad one ends the verb before any input is read.
  for (const auto& [spelling, value] : call.given) {
    if (spelling != "--include=") continue;
    if (!is_c_header_name(value)) return option_refused(include_words(value));
    includes.push_back(value);
  }
  source.includes = includes;
  if (const std::optional<std::string_view> width = call.option("--width=")) {
    const char* const end = width->data() + width->size();
    const auto [stop, error] = std::from_chars(width->data(), end, source.width);
    // The whole value must be a number: "16x" parses as 16 but stops one character short of the
    // end, and is refused. An empty value or one too large for the type sets `error`.
    if (error != std::errc() || stop != end || source.width == 0 || source.width > most_width) {
      return option_refused(width_words(*width));
    }
  }
  source.io = options.conversion;
  // A font's glyphs, with the width they share.
  font_failure font_refused;
  // Called back from within write_c_source. False means the bytes are no font; true means they are
  // one, even when it was refused, and `stop` then says so. The details of the refusal stay in
  // font_refused, captured by reference for use after the call.
  source.pictures_of = [&](const std::uint8_t* file, std::size_t size, std::string& pictures,
                           std::uint64_t& width, failure& stop) {
    font_refused.kind = font_of_file(file, size);
    if (font_refused.kind == font_kind::none) return false;
    font_refused.font = font_pictures(font_refused.kind, file, size, pictures, width);
    if (font_refused.font) stop = {failure::kind::font_refused};
    return true;
  };
  const c_source_written written = write_c_source(in_fd, out_fd, source);
  // The callback has already set the kind and the font's own failure; the file's part is added
  // here.
  if (written.failed.what == failure::kind::font_refused) {
    font_refused.file = file_failure{written.failed};
    return font_file_outcome(font_refused);
  }
  if (written.failed || written.what == c_source_written::problem::not_pictures) {
    // A failure that was reported goes first; otherwise the input was not pictures, and
    // written.end goes with that.
    const file_failure stopped = written.failed
                                     ? file_failure{written.failed}
                                     : file_failure{{failure::kind::not_pictures}, written.end};
    return picture_file_outcome(stopped);
  }
  return written_outcome(written, source.width);
}

outcome uncarray_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options) {
  outcome refused;
  const std::optional<byte_layout> layout = layout_option(call, refused);
  if (refused.status != exit_status::converted) return refused;
  // An absent layout is passed on as absent, where carray_verb would put rows in its place.
  const c_source_outcome read = read_c_source(in_fd, out_fd, layout, options.conversion);
  return source_outcome(read);
}

}  // namespace bitmaptext
