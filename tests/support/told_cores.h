// The number of cores the code under test is told it may run on, for a test of work the program
// sizes by its cores (the sound load's converting threads): the test then checks the same work on a
// machine of one core as on many. It stands in for sched_getaffinity in the test program that links
// it (support/told_cores.cpp), while a ToldCores lives; the real cores otherwise.
#pragma once

namespace t4::test {

class ToldCores {
 public:
  explicit ToldCores(int count);
  ~ToldCores();
  ToldCores(const ToldCores&) = delete;
  ToldCores& operator=(const ToldCores&) = delete;

 private:
  int m_saved;
};

}  // namespace t4::test
