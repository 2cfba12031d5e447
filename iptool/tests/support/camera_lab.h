// The end-to-end lab: a "host" namespace with one adapter (169.254.10.1/24) joined by a veth pair to a
// "cams" namespace where camsim runs a camera in the adapter's subnet and one on another subnet.
#pragma once

#include "support/netns.h"
#include "support/process.h"

#include <memory>
#include <string>
#include <unistd.h>

namespace wendal::test {

inline constexpr const char* kLabAdapter = "169.254.10.1";
inline constexpr const char* kLabGoodCamera = "169.254.10.20";
inline constexpr const char* kLabWrongSubnetCamera = "169.254.20.30";
inline constexpr const char* kLabGoodMac = "000C0D0A0010";
inline constexpr const char* kLabWrongSubnetMac = "000C0D0A0011";

// Builds everything on construction; status() says whether it is ready, cannot be built here (skip) or broke.
// Members are destroyed in reverse: camsim stops first, then the veth guard, then both namespaces.
class CameraLab {
public:
    enum class Status { Ready, Skip, Fail };

    CameraLab(const std::string& prefix, const std::string& camsimPath) { build(prefix, camsimPath); }

    [[nodiscard]] Status status() const { return status_; }
    [[nodiscard]] const std::string& why() const { return why_; }
    [[nodiscard]] const NetNamespace& host() const { return *host_; }
    // What camsim printed so far (for failure reports).
    [[nodiscard]] std::string camsimOutput() {
        if (!camsim_) {
            return {};
        }
        camsim_->collect();
        return camsim_->out + camsim_->err;
    }

private:
    void build(const std::string& prefix, const std::string& camsimPath) {
        if (::geteuid() != 0) {
            return setStatus(Status::Skip, "network namespaces need root");
        }
        removeStaleNamespaces(prefix);
        const std::string pid = std::to_string(::getpid());
        host_ = std::make_unique<NetNamespace>(prefix + pid + "-host");
        if (!host_->created()) {
            return setStatus(Status::Skip, "ip netns add failed: " + host_->error());
        }
        cameras_ = std::make_unique<NetNamespace>(prefix + pid + "-cams");
        if (!cameras_->created()) {
            return setStatus(Status::Fail, "ip netns add failed: " + cameras_->error());
        }
        veth_ = std::make_unique<VethPair>("wh" + pid, "wc" + pid);
        if (!veth_->created()) {
            return setStatus(Status::Skip, "cannot make a veth pair: " + veth_->error());
        }
        const std::string& h = host_->name();
        const std::string& c = cameras_->name();
        const std::vector<std::vector<std::string>> setup{
            {"ip", "link", "set", veth_->a(), "netns", h},
            {"ip", "link", "set", veth_->b(), "netns", c},
            {"ip", "-n", h, "addr", "add", std::string(kLabAdapter) + "/24", "dev", veth_->a()},
            {"ip", "-n", h, "link", "set", veth_->a(), "up"},
            {"ip", "-n", h, "link", "set", "lo", "up"},
            {"ip", "-n", c, "addr", "add", std::string(kLabGoodCamera) + "/24", "dev", veth_->b()},
            {"ip", "-n", c, "addr", "add", std::string(kLabWrongSubnetCamera) + "/24", "dev", veth_->b()},
            {"ip", "-n", c, "link", "set", veth_->b(), "up"},
            {"ip", "-n", c, "link", "set", "lo", "up"},
        };
        for (const auto& step : setup) {
            const ProcessResult result = runProcess(step);
            if (result.exitCode != 0) {
                return setStatus(Status::Fail, step[3] + " " + step[4] + ": " + result.err);
            }
        }
        camsim_ = std::make_unique<BackgroundProcess>(
            cameras_->command({camsimPath, "--assign-addresses", "--address", kLabGoodCamera, "--address",
                               kLabWrongSubnetCamera, "--mac", kLabGoodMac, "--vendor", "Maker", "--model",
                               "Sim-1", "--heartbeat-timeout", "60000"}));
        if (!camsim_->waitForLines("camera ", 2, std::chrono::seconds(15))) {
            return setStatus(Status::Fail, "camsim did not get ready:\n" + camsim_->out + camsim_->err);
        }
        status_ = Status::Ready;
    }

    void setStatus(Status status, std::string why) {
        status_ = status;
        why_ = std::move(why);
    }

    Status status_ = Status::Fail;
    std::string why_;
    std::unique_ptr<NetNamespace> host_;
    std::unique_ptr<NetNamespace> cameras_;
    std::unique_ptr<VethPair> veth_;
    std::unique_ptr<BackgroundProcess> camsim_;
};

} // namespace wendal::test
