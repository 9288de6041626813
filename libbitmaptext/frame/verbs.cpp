// SPDX-License-Identifier: MIT
#include "frame/verbs.hpp"

#include <optional>
#include <string>

#include "conversion/c_source_read.hpp"
#include "conversion/c_source_write.hpp"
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
  if (!name) return std::nullopt;
  const std::optional<byte_layout> layout = layout_named(*name);
  if (!layout) refused = option_refused(unknown_layout_words(*name));
  return layout;
}

}  // namespace

outcome show_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options) {
  const show_options show{call.option("--rest=hex").has_value(), options.conversion};
  return font_file_outcome(show_any_file(in_fd, out_fd, show));
}

outcome pack_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options) {
  const pack_options pack{{call.option("--strict").has_value()}, options.conversion};
  return font_file_outcome(pack_any_file(in_fd, out_fd, pack));
}

outcome carray_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options) {
  outcome refused;
  const std::optional<byte_layout> layout = layout_option(call, refused);
  if (refused.status != exit_status::converted) return refused;
  const std::optional<std::string_view> given = call.option("--name=");
  const std::string name = given                  ? std::string(*given)
                           : call.file != nullptr ? c_identifier_from(call.file)
                                                  : std::string("pictures");
  if (!is_c_identifier(name)) return option_refused("--name=" + name + " is not a C identifier");
  const c_source_written written =
      write_c_source(in_fd, out_fd, {layout.value_or(byte_layout::rows), name, options.conversion});
  if (written.failed) return picture_file_outcome(written.failed);
  return picture_file_outcome(
      written.whole ? file_failure{} : file_failure{{failure::kind::not_pictures}, written.end});
}

outcome uncarray_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options) {
  outcome refused;
  const std::optional<byte_layout> layout = layout_option(call, refused);
  if (refused.status != exit_status::converted) return refused;
  return source_outcome(read_c_source(in_fd, out_fd, layout, options.conversion));
}

}  // namespace bitmaptext
