package main

import (
	"bytes"
	"io"
)

// lineReader hands out request lines read straight into one buffer that
// lives as long as the program. A line is a slice of that buffer, valid until
// the next call: a request is answered before the next one is read, so its
// text is never copied out. Memory that is new to the process costs a page
// fault per page on first touch, which for a fresh megabyte per request
// costs far more than reading it; hence one buffer, used again and again.
type lineReader struct {
	r    io.Reader
	buf  []byte
	head int // start of the bytes not yet handed out
	tail int // end of the bytes read so far
	err  error
}

const (
	lineBufferSize = 1 << 20 // 1 MiB, the room a usual request needs
	// A line longer than this still gets its room, but the room is given back
	// once the line is answered, so that one 60 MB request does not keep
	// 60 MB for the rest of the program's life.
	lineBufferKeep = 16 << 20
)

func newLineReader(r io.Reader) *lineReader {
	return &lineReader{r: r, buf: make([]byte, lineBufferSize)}
}

// next returns the next line without its line feed and one carriage return
// before it. A line has no length limit: the desktop program sends texts of
// up to 10 MB, which JSON escaping can make six times longer. A last line
// without a line feed still counts; io.EOF means nothing was left.
func (lr *lineReader) next() ([]byte, error) {
	lr.compact()
	scanned := lr.head
	for {
		if i := bytes.IndexByte(lr.buf[scanned:lr.tail], '\n'); i >= 0 {
			end := scanned + i
			line := lr.buf[lr.head:end]
			lr.head = end + 1
			return trimCR(line), nil
		}
		scanned = lr.tail
		if lr.err != nil {
			if lr.err != io.EOF || lr.head == lr.tail {
				return nil, lr.err
			}
			line := lr.buf[lr.head:lr.tail]
			lr.head = lr.tail
			return trimCR(line), nil
		}
		if lr.tail == len(lr.buf) {
			lr.grow()
		}
		n, err := lr.r.Read(lr.buf[lr.tail:])
		lr.tail += n
		lr.err = err
	}
}

// compact moves what is left after the last line handed out to the front,
// and gives back an outsized buffer once nothing in it is still pending.
func (lr *lineReader) compact() {
	pending := lr.tail - lr.head
	if len(lr.buf) > lineBufferKeep && pending <= lineBufferSize {
		fresh := make([]byte, lineBufferSize)
		copy(fresh, lr.buf[lr.head:lr.tail])
		lr.buf = fresh
	} else {
		copy(lr.buf, lr.buf[lr.head:lr.tail])
	}
	lr.head, lr.tail = 0, pending
}

// grow doubles the buffer. It is called only while the one pending line
// starts at the front, so positions in it stay as they were.
func (lr *lineReader) grow() {
	bigger := make([]byte, 2*len(lr.buf))
	copy(bigger, lr.buf[:lr.tail])
	lr.buf = bigger
}

func trimCR(line []byte) []byte {
	if n := len(line); n > 0 && line[n-1] == '\r' {
		return line[:n-1]
	}
	return line
}
