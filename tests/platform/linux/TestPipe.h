#pragma once

#include <fcntl.h>
#include <unistd.h>

// A non-blocking pipe for tests of what watches a descriptor: a byte sent
// into one end makes the other readable until it is drained.
class TestPipe
{
public:
    TestPipe()
    {
        if (pipe2(m_ends, O_NONBLOCK | O_CLOEXEC) != 0)
            m_ends[0] = m_ends[1] = -1;
    }
    ~TestPipe()
    {
        close(m_ends[0]);
        close(m_ends[1]);
    }
    TestPipe(const TestPipe &) = delete;
    TestPipe &operator=(const TestPipe &) = delete;

    bool isOpen() const { return m_ends[0] >= 0; }
    int readingEnd() const { return m_ends[0]; }
    bool send() const { return write(m_ends[1], "k", 1) == 1; }
    void drain() const
    {
        char byte = 0;
        while (read(m_ends[0], &byte, 1) == 1) { }
    }

private:
    int m_ends[2] {-1, -1};
};
