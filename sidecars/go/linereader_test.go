package main

import (
	"bytes"
	"errors"
	"io"
	"strings"
	"testing"
	"testing/iotest"
)

func readAllLines(lr *lineReader) ([]string, error) {
	var lines []string
	for {
		line, err := lr.next()
		if err != nil {
			return lines, err
		}
		lines = append(lines, string(line))
	}
}

// However the input arrives (a byte at a time, in pieces that end inside a
// CR LF pair, or lines many times the buffer), the same lines come out.
func TestLineReaderSplitsLinesHoweverTheyArrive(t *testing.T) {
	long := strings.Repeat("0123456789abcdef", 3*lineBufferSize/16+5)
	cases := []struct {
		name  string
		input string
		want  []string
	}{
		{"lines with LF and CR LF", "a\nbc\r\n\nd\r\n", []string{"a", "bc", "", "d"}},
		{"a last line without a line feed", "a\nlast", []string{"a", "last"}},
		{"only a lone CR before the line feed is dropped", "a\r\r\nb\rc\n\r", []string{"a\r", "b\rc", ""}},
		{"lines longer than the buffer, between short ones", "x\n" + long + "\n" + long + "y\nz",
			[]string{"x", long, long + "y", "z"}},
		{"nothing", "", nil},
	}
	readers := []struct {
		name string
		wrap func(io.Reader) io.Reader
	}{
		{"whole", func(r io.Reader) io.Reader { return r }},
		{"byte by byte", iotest.OneByteReader},
		{"half", iotest.HalfReader},
		{"data with EOF", iotest.DataErrReader},
	}
	for _, c := range cases {
		for _, r := range readers {
			if r.name == "byte by byte" && len(c.input) > 1<<16 {
				continue // millions of one-byte reads add nothing the other readers miss
			}
			lines, err := readAllLines(newLineReader(r.wrap(strings.NewReader(c.input))))
			if err != io.EOF || strings.Join(lines, "|") != strings.Join(c.want, "|") || len(lines) != len(c.want) {
				t.Errorf("%s, %s: got %d lines, %v", c.name, r.name, len(lines), err)
			}
		}
	}
}

// A read error other than the end of the input is handed on, not taken for
// the end of a line.
func TestLineReaderHandsOnReadErrors(t *testing.T) {
	broken := errors.New("broken pipe")
	lr := newLineReader(io.MultiReader(strings.NewReader("a\npartial"), iotest.ErrReader(broken)))
	lines, err := readAllLines(lr)
	if err != broken || len(lines) != 1 || lines[0] != "a" {
		t.Fatalf("got %q, %v", lines, err)
	}
}

// The room taken for an outsized line is given back once it is answered, and
// what followed it in the buffer is kept.
func TestLineReaderGivesBackOutsizedRoom(t *testing.T) {
	huge := bytes.Repeat([]byte{'h'}, 2*lineBufferKeep)
	input := append(huge, "\nnext\nlast"...)
	lr := newLineReader(bytes.NewReader(input))
	if line, _ := lr.next(); len(line) != len(huge) || len(lr.buf) <= lineBufferKeep {
		t.Fatalf("first line %d bytes, buffer %d", len(line), len(lr.buf))
	}
	lines, err := readAllLines(lr)
	if err != io.EOF || strings.Join(lines, "|") != "next|last" || len(lr.buf) != lineBufferSize {
		t.Fatalf("then %q, %v, buffer %d", lines, err, len(lr.buf))
	}
}
