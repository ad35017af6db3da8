// The parent's side of tbphost check: judges the worker's records (host/check_protocol.hpp) as
// they come, hands each point on as soon as it is judged, and turns a worker that hangs or ends
// early into a failed point that names the step. Platform-free.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/check_protocol.hpp"
#include "host/conformance.hpp"

namespace tbp::host {

class CheckJudge {
 public:
  using Emit = std::function<void(const TCheckPoint&)>;
  using ToUtf8 = std::function<std::string(std::string_view)>;
  // `emit` gets each point once it is judged; `toUtf8` turns the plug-in's ANSI texts into
  // UTF-8 for the figures.
  CheckJudge(Emit emit, ToUtf8 toUtf8);

  // A point the parent judged itself (the file).
  void Add(TCheckPoint point);
  // One line of the worker's report, without its line break.
  void Line(std::string_view line);
  // The worker said it is through.
  bool finished() const { return finished_; }
  // What the worker is doing now, for the parent's bound: the step running, or empty.
  const std::string& step() const { return stepWhat_; }

  // The worker ends without finishing: it hung in the running step (`hung`) or its process
  // ended (`how`: "exit code 0", "exception 0xC0000005 (access violation)"). The point of the
  // step fails, naming it; the points whose figures are in are judged; the rest are skipped.
  void Abandon(bool hung, double boundSeconds, const std::string& how);

  const std::vector<TCheckPoint>& points() const { return points_; }

 private:
  void Judge(TCheckPoint point);
  bool Judged(std::string_view id) const;
  void JudgeBuffer(const std::vector<std::string>& fields);
  void JudgeCallsSoFar(const std::string& failId, const std::string& failFigure);
  void SkipTheRest(const std::string& reason);

  Emit emit_;
  ToUtf8 toUtf8_;
  std::vector<TCheckPoint> points_;
  std::vector<TCallSeen> calls_;
  std::vector<TStateSeen> states_;
  std::optional<std::uint32_t> diedCode_;  // an exception nobody handled ended the worker
  bool callsBegun_ = false;
  bool finished_ = false;
  std::string stepPoint_;  // the point of the step running, or of the last one
  std::string stepWhat_;   // the step running ("TBP_Initialize"), empty between steps
  std::string lastWhat_;   // the last step begun
};

}  // namespace tbp::host
