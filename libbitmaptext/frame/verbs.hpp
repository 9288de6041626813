// SPDX-License-Identifier: MIT
// The run functions of bitmaptext's verbs on one input (the table is file_converter.cpp's):
// each takes its options, runs its conversion, and hands what that returned to the words of
// its diagnostics.
#pragma once

#include "frame/verb.hpp"

namespace bitmaptext {

outcome show_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options);
outcome pack_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options);
// git's clean filter: a text of pictures packed, anything else as it is.
outcome clean_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options);
outcome carray_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options);
outcome uncarray_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options);

}  // namespace bitmaptext
