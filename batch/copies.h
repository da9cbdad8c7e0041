#pragma once
// The copies of one slice's pieces into the merged temporaries, made by a
// process of their own beside the workers (see SegmentReplay::deferCopies),
// each piece proven as its bytes pass.
#include <string>
#include <vector>

#include "batch/pieces.h"
#include "batch/records.h"

namespace enzolt {

// Reads every piece of proofs (piecePath(folder, proof.name, suffix)) once,
// in order, writing the bytes that copies take from it at their offsets in
// their temporaries, and compares its size and checksum with the proof as
// the bytes pass. Every copy must name one of these pieces, in order of its
// bytes. Returns "" or the failure in words, naming the piece (a piece that
// is not the one proven: "its piece P holds N bytes, not M" or "its piece P
// does not match its checksum") or the file that could not be read or
// written, with the system's reason. What was written before a failure
// stays in the temporaries: the caller then removes them.
std::string copyProvenPieces(const std::vector<PieceProof>& proofs, const std::string& folder,
                             const std::string& suffix, const std::vector<SegmentReplay::Copy>& copies);

}  // namespace enzolt
