// A scripted HTTP server on 127.0.0.1 (ephemeral port) for the client tests. It serves one
// connection at a time from a queue of answers and records each request it read, with the
// monotonic times at which it had read it and at which it was done with the connection.
#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <time.h>
#include <unistd.h>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    struct Answer {
        std::string bytes;   // sent as they stand
        bool stall = false;  // then keep the connection open without sending (until the client leaves)
        size_t splitAt = 0;  // when set, send bytes[0, splitAt), pause, then the rest
        int trickleMs = 0;   // when set, send bytes[splitAt, end) one byte every trickleMs
        int delayMs = 0;     // when set, hold the answer this long first (less if the client leaves)
    };
    // When a request was read and when its connection was closed (after its answer was sent, or
    // when the client left while the answer was held), CLOCK_MONOTONIC microseconds.
    struct Times {
        long long read = 0, closed = 0;
        // The client hung up before the server was done: while the answer was held (delayMs),
        // stalled, or still trickling. A client that gives up by its own time-out, deadline or
        // stop shows so here, whatever the time the machine took.
        bool clientLeft = false;
    };
    // A stalled answer waits at most this long for the client to leave: a guard against a client
    // that never gives up, far past any time-out the tests set.
    static constexpr int kStallGuardMs = 60000;
    // Client time-outs and deadlines that an exchange meant to succeed never comes near, however
    // busy the machine: a test of a time-out sets a short one only where the time-out is the
    // outcome whatever the time taken.
    static constexpr int kGenerousMs = 30000;

    LoopbackServer() : socket_(Poco::Net::SocketAddress("127.0.0.1", 0)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
    }
    int Port() const { return socket_.address().port(); }
    void Queue(Answer answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // One entry a request, once its connection is closed; waits until `count` connections are
    // closed (a minute at most: a hang guard, not a time bound).
    std::vector<Times> Exchanges(size_t count = 0) {
        for (int i = 0; i < 3000; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (times_.size() >= count) return times_;
            }
            ::usleep(20000);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }

    static long long NowMs() { return NowUs() / 1000; }
    static long long NowUs() {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
    }

private:
    void Serve() {
        while (!stop_) {
            if (!socket_.poll(Poco::Timespan(0, 20000), Poco::Net::Socket::SELECT_READ)) continue;
            try {
                Poco::Net::StreamSocket peer = socket_.acceptConnection();
                Handle(peer);
            } catch (...) {
            }
        }
    }

    // Reads the head and a body of the announced length (bounded in size, and in time only against
    // a client that never sends).
    std::string ReadRequest(Poco::Net::StreamSocket& peer) {
        std::string request;
        peer.setReceiveTimeout(Poco::Timespan(kGenerousMs / 1000, 0));
        char buf[4096];
        const long long deadline = NowMs() + kGenerousMs;
        for (;;) {
            const size_t head = request.find("\r\n\r\n");
            if (head != std::string::npos) {
                size_t length = 0;
                const size_t at = request.find("Content-Length: ");
                if (at != std::string::npos && at < head) length = std::stoul(request.substr(at + 16));
                if (request.size() >= head + 4 + length) break;
            }
            if (request.size() > (1 << 20) || NowMs() > deadline) break;
            int n = 0;
            try {
                n = peer.receiveBytes(buf, sizeof buf);
            } catch (...) {
                break;
            }
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        return request;
    }

    void SendAll(Poco::Net::StreamSocket& peer, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = peer.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    // Holds the answer for `ms` or until the client hangs up (true) or the server stops.
    bool ClientLeftWithin(Poco::Net::StreamSocket& peer, int ms) {
        const long long until = NowMs() + ms;
        while (!stop_ && NowMs() < until) {
            try {
                if (!peer.poll(Poco::Timespan(0, 20000), Poco::Net::Socket::SELECT_READ)) continue;
                char c;
                if (peer.receiveBytes(&c, 1) <= 0) return true;
            } catch (...) {
                return true;
            }
        }
        return false;
    }

    // Sends the answer; true when the client left before it was all sent (or while it stalled).
    bool Send(Poco::Net::StreamSocket& peer, const Answer& answer) {
        if (answer.trickleMs > 0) {
            SendAll(peer, answer.bytes.substr(0, answer.splitAt));
            for (size_t i = answer.splitAt; i < answer.bytes.size() && !stop_; ++i) {
                if (ClientLeftWithin(peer, answer.trickleMs)) return true;
                if (peer.sendBytes(answer.bytes.data() + i, 1) <= 0) return true;
            }
        } else if (answer.splitAt > 0 && answer.splitAt < answer.bytes.size()) {
            SendAll(peer, answer.bytes.substr(0, answer.splitAt));
            ::usleep(30000);
            SendAll(peer, answer.bytes.substr(answer.splitAt));
        } else {
            SendAll(peer, answer.bytes);
        }
        // Hold the connection until the client gives up (bounded by the guard).
        return answer.stall && ClientLeftWithin(peer, kStallGuardMs);
    }

    void Handle(Poco::Net::StreamSocket& peer) {
        Times times;
        const std::string request = ReadRequest(peer);
        times.read = NowUs();
        Answer answer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
        }
        try {
            if (answer.delayMs > 0) times.clientLeft = ClientLeftWithin(peer, answer.delayMs);
            if (!times.clientLeft) times.clientLeft = Send(peer, answer);
            peer.shutdownSend();
        } catch (...) {
            times.clientLeft = true;  // a send to a client that had gone
        }
        peer.close();
        times.closed = NowUs();
        std::lock_guard<std::mutex> lock(mutex_);
        times_.push_back(times);
    }

    Poco::Net::ServerSocket socket_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::deque<Answer> answers_;
    std::vector<std::string> requests_;
    std::vector<Times> times_;
};
