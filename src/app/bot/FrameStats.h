#pragma once
// Wall-clock frame times of a run and their median and 99th percentile.

#include <vector>

class FrameStats {
public:
    void add(double milliseconds) { samples_.push_back(milliseconds); }
    std::size_t count() const { return samples_.size(); }
    // Nearest-rank percentile (0..100) of the samples; 0 when there are none.
    double percentile(double p) const;
    double median() const { return percentile(50); }

private:
    std::vector<double> samples_;
};
