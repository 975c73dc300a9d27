// SPDX-License-Identifier: GPL-3.0-or-later
// A calculation's report does not depend on what ran before it in the same
// process: a long mixed sequence (solving, derivatives, integrals definite
// and indefinite, sums, results left unevaluated and searches that end on
// their budget) run twice over in one morvanta-batch, in two orders, gives
// for each request the report that a fresh process gives. Only the symbol
// table is shared, and every request declares the same names.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/reliability/batch_support.hpp"

namespace morvanta::reliability {
namespace {

// The first four once ran differently after one another: after the
// integral that stays unevaluated, 1/x integrated to log(x).
const std::vector<std::string> kRequests = {
    R"r({"window":"integrate","fields":{"EditBox1":"1/x","EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"x**3/(a + b*(c + d*x)**4)","EditBox5":""}})r",
    R"r({"window":"diff","fields":{"EditBox1":"atan(tan(a+b*x))"}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"atan(tan(a+b*x))","EditBox5":""}})r",
    R"r({"window":"solve","fields":{}})r",
    R"r({"window":"integrate","fields":{}})r",
    R"r({"window":"series","fields":{}})r",
    R"r({"window":"diff","fields":{}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"1/(x**2-1)","EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"sqrt(x**2)","EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"exp(-a*x)","EditBox5":"0,oo"}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"1/(x**2+a**2)","EditBox5":"-oo,oo"}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"x*exp(-a*x)","EditBox5":"0,oo"}})r",
    R"r({"window":"series","fields":{"EditBox1":"(-1)**k*x**(2*k)/factorial(2*k)","EditBox5":"0,oo"}})r",
    R"r({"window":"series","fields":{"EditBox1":"x**k/(k*2**k)","EditBox5":"1,oo"}})r",
    R"r({"window":"series","fields":{"EditBox1":"k","EditBox5":"1,m"}})r",
    R"r({"window":"series","fields":{"EditBox1":"1/k**3","EditBox5":"1,oo"}})r",
    R"r({"window":"solve","fields":{"EditBox11":"sin(2*x)","EditBox12":"cos(x)","EditBox21":"","EditBox4":"x"}})r",
    R"r({"window":"solve","fields":{"EditBox11":"x**3+a*x","EditBox12":"b","EditBox21":"","EditBox4":"x","EditBox5":""}})r",
    R"r({"window":"solve","fields":{"EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"exp(x**2)*log(x)/(x+sin(x))","EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"sin(x)/x","EditBox5":"0,oo"}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"log(x)/(1+x**2)","EditBox5":"0,oo"}})r",
    R"r({"window":"diff","fields":{"EditBox1":"x**x*log(a*x)"}})r",
    R"r({"window":"diff","fields":{"EditBox1":"Abs(x)*sign(x)"}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"1/(a+b*cos(x))","EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"x**2*atan(x)","EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"sqrt(a+b*x)/x","EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"x**x*log(x)**2/(1+exp(x))","EditBox5":""}})r",
    R"r({"window":"integrate","fields":{"EditBox1":"tan(x)**5*sec(x)**3","EditBox5":""}})r",
    R"r({"window":"solve","fields":{"EditBox11":"exp(x)+x","EditBox12":"a","EditBox21":"","EditBox4":"x"}})r",
};

// A run's standard output cut into reports, one per request, each from its
// banner line up to the next.
std::vector<std::string> reports(const std::string& out) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t next = out.find("\n############### ", start);
    next = next == std::string::npos ? out.size() : next + 1;
    parts.push_back(out.substr(start, next - start));
    start = next;
  }
  return parts;
}

TEST(History, EachReportIsTheOneAFreshProcessWrites) {
  std::vector<std::string> fresh;
  for (const auto& request : kRequests) {
    Outcome o = runProgram(kBatchProgram, request + "\n", kRunLimit);
    ASSERT_TRUE(o.exited && o.exitCode == 0 && o.err.empty()) << request << "\n" << shortened(o.err);
    fresh.push_back(o.out);
  }
  std::vector<std::size_t> forward(kRequests.size());
  for (std::size_t i = 0; i < forward.size(); ++i) forward[i] = i;
  std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
  for (const auto& [name, order] : {std::pair{"forward", forward}, std::pair{"backward", backward}}) {
    std::string input;
    for (int round = 0; round < 2; ++round)
      for (std::size_t i : order) input += kRequests[i] + "\n";
    Outcome o = runProgram(kBatchProgram, input, kRunLimit);
    ASSERT_TRUE(o.exited && o.exitCode == 0) << name << "\n" << shortened(o.err);
    EXPECT_EQ(o.err, "") << name;
    const auto got = reports(o.out);
    ASSERT_EQ(got.size(), 2 * order.size()) << name;
    for (std::size_t k = 0; k < got.size(); ++k) {
      const std::size_t i = order[k % order.size()];
      EXPECT_EQ(got[k], fresh[i]) << name << " order, position " << k << ": " << kRequests[i];
    }
  }
}

}  // namespace
}  // namespace morvanta::reliability
