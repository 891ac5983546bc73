// One matrix per board at a time: two matrices driving the same pins (a
// second program started by hand while the unit runs, two matrices of one
// program) would fight over every pin and show garbage. A matrix claims the
// board when it attaches its GPIO and keeps the claim until it is deleted;
// a later matrix on the board then works as the first one did.
//
// The claim is a lock on SystemPath("/run/brizel-matrix.lock"): the real
// board's on a real Pi, the board root's own in emulation (so emulated
// programs, each on its own private root, never meet), and a flag for the
// matrices of this process.
#ifndef RGBMATRIX_BOARD_CLAIM_H
#define RGBMATRIX_BOARD_CLAIM_H

namespace rgb_matrix {
namespace internal {

class BoardClaim {
 public:
  BoardClaim() {}
  ~BoardClaim() { Release(); }
  BoardClaim(const BoardClaim &) = delete;
  BoardClaim &operator=(const BoardClaim &) = delete;

  // False, after a message that says who holds the board, when another
  // live matrix of this process or another process has it.
  bool Take();
  void Release();
  bool held() const { return held_; }

 private:
  bool held_ = false;
  int fd_ = -1;
};

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_BOARD_CLAIM_H
