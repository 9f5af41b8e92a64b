// Link changes at the board's PHY, commanded line by line through a FIFO.
#pragma once

#include "MacModel.h"

#include <string>
#include <thread>

namespace board {

class PhyControl {
public:
  PhyControl(sim::MacModel &mac, const std::string &fifo);
  ~PhyControl();
  PhyControl(const PhyControl &) = delete;
  PhyControl &operator=(const PhyControl &) = delete;

private:
  void Run();
  void Apply(const std::string &command);

  sim::MacModel &mac_;
  int fifo_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace board
