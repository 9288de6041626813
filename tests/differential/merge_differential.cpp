// SPDX-License-Identifier: MIT
// The merge of fonts whose true merge is known (see merge_cases.hpp), checked against that
// truth, and with --git beside git's text merge of the three fonts' texts. A clean merge must
// be the true one, and a true conflict must conflict; a merge that conflicts where the truth
// is clean is a false alarm, and there must be no more of them than git's text merge gives.
// Prints one line of counts for each merge.
//
// With --blanks-drawn-whole, a blank glyph changed in place may be drawn in every row; some of
// those merges are still wrong (see docs/merge.md, Limits), so no test runs it yet.
//
// usage: merge_differential CASES SEED [--git] [--blanks-drawn-whole]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "in_process.hpp"
#include "memory_file.hpp"
#include "merge/picture_merge.hpp"
#include "merge_cases.hpp"

namespace {

struct tally {
  long clean = 0, conflicts = 0, wrong = 0, missed = 0, false_alarms = 0;

  // `clean`: the merge was clean and gave `merged`.
  void count(const reference::merge_case& c, bool merged_cleanly, bool same_as_truth) {
    if (merged_cleanly) {
      ++clean;
      if (c.conflict) {
        ++missed;
      } else if (!same_as_truth) {
        ++wrong;
      }
    } else {
      ++conflicts;
      if (!c.conflict) ++false_alarms;
    }
  }
  void print(const char* who) const {
    std::printf(
        "%-24s %6ld clean %6ld conflicts: %ld wrong, %ld true conflicts merged, "
        "%ld false alarms\n",
        who, clean, conflicts, wrong, missed, false_alarms);
  }
};

std::string text_of(const std::string& packed) {
  const reference::run_outcome shown = reference::show_pictures_in_process(packed);
  if (!shown.ok) {
    std::fprintf(stderr, "merge_differential: a case is not pictures: %s\n", shown.error.c_str());
    std::exit(2);
  }
  return shown.output;
}

void write_file(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// git merge-file on the texts: whether it merged cleanly, and what it left.
bool git_merge(const std::string& dir, const reference::merge_case& c, std::string& merged) {
  write_file(dir + "/base", text_of(c.base));
  write_file(dir + "/ours", text_of(c.ours));
  write_file(dir + "/theirs", text_of(c.theirs));
  const std::string command =
      "git merge-file -q '" + dir + "/ours' '" + dir + "/base' '" + dir + "/theirs'";
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) >= 128) {
    std::fprintf(stderr, "merge_differential: git merge-file failed\n");
    std::exit(2);
  }
  merged = read_file(dir + "/ours");
  return WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: merge_differential CASES SEED [--git] [--blanks-drawn-whole]\n");
    return 2;
  }
  const long cases = std::atol(argv[1]);
  std::mt19937 random(static_cast<std::uint32_t>(std::atol(argv[2])));
  bool with_git = false, blanks_drawn_whole = false;
  for (int a = 3; a < argc; ++a) {
    const std::string option = argv[a];
    if (option == "--git") {
      with_git = true;
    } else if (option == "--blanks-drawn-whole") {
      blanks_drawn_whole = true;
    } else {
      std::fprintf(stderr, "merge_differential: unknown option %s\n", argv[a]);
      return 2;
    }
  }
  char dir[] = "/tmp/merge_differential.XXXXXX";
  if (with_git && ::mkdtemp(dir) == nullptr) return 2;
  const reference::draw_number draw = [&](std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random);
  };
  tally merge, git;
  for (long n = 0; n < cases; ++n) {
    const reference::merge_case c = reference::random_merge_case(draw, blanks_drawn_whole);
    reference::memory_file out;
    const auto input = [](const std::string& s) {
      return bitmaptext::merge_input{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    };
    const bitmaptext::merge_result result = bitmaptext::merge_picture_files(
        input(c.base), input(c.ours), input(c.theirs), {"ours:f", "theirs:f"}, out.fd());
    const bool clean = result.what == bitmaptext::merge_result::outcome::merged;
    if (!clean && result.what != bitmaptext::merge_result::outcome::conflicts) {
      std::fprintf(stderr, "merge_differential: case %ld is not merged\n", n);
      return 1;
    }
    const bool right = clean ? !c.conflict && out.contents() == c.merged : true;
    merge.count(c, clean, right);
    if (!right && std::getenv("MERGE_DIFFERENTIAL_KEEP") != nullptr) {
      // The first wrong merge's files, to look at.
      const std::string keep = std::getenv("MERGE_DIFFERENTIAL_KEEP");
      write_file(keep + "/base", c.base);
      write_file(keep + "/ours", c.ours);
      write_file(keep + "/theirs", c.theirs);
      write_file(keep + "/true", c.conflict ? std::string() : c.merged);
      write_file(keep + "/merged", out.contents());
      std::fprintf(stderr, "merge_differential: case %ld kept in %s\n", n, keep.c_str());
      return 1;
    }
    if (with_git) {
      std::string merged;
      const bool git_clean = git_merge(dir, c, merged);
      git.count(c, git_clean, git_clean && !c.conflict && merged == text_of(c.merged));
    }
  }
  merge.print("bitmaptext merge");
  if (with_git) {
    git.print("git merge-file on texts");
    for (const char* f : {"base", "ours", "theirs"}) ::unlink((std::string(dir) + "/" + f).c_str());
    ::rmdir(dir);
  }
  const bool sound = merge.wrong == 0 && merge.missed == 0;
  const bool no_worse = !with_git || merge.false_alarms <= git.false_alarms;
  if (!sound) std::fprintf(stderr, "merge_differential: a clean merge is wrong\n");
  if (!no_worse) std::fprintf(stderr, "merge_differential: more false alarms than git's\n");
  return sound && no_worse ? 0 : 1;
}
