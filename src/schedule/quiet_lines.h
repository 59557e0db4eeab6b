// A look at a whole block of schedule bytes before it is cut into lines.
//
// A schedule of millions of lines for other days is read at the speed of
// counting its line ends only if most lines are never handed out one by one:
// this finds, in one pass over the block, the run of whole lines at its front
// that cannot matter to a run today, so the reader can step over them at once.
#pragma once

#include <cstddef>
#include <string_view>

namespace wochlauf {

// The length of the longest front part of `bytes` made of whole lines that a
// run on the day `today` passes over without a trace. `bytes` must be what a
// LineSplitter holds from the start of a line on: no NUL, no ^Z, and not the
// byte after a line-ending CR that may still be its LF.
//
// A line counts as quiet when it holds no LF at all (so it cannot be the one
// the LF hint is about) and no place where its day field could hold today's
// two-letter code. Every line end in the part is a CR that ends its line: the
// part ends with one, and the number of lines is the number of CRs in it. An
// LF right after the part belongs to its last line end.
//
// 0 when the first line is not quiet, is not complete yet, or `today` is not
// a two-letter code (nothing can then be vouched for).
std::size_t quietLinesPrefix(std::string_view bytes, std::string_view today);

}  // namespace wochlauf
