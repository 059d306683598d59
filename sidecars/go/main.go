// tavelbrook-go-engine answers the engine line protocol with Go's own regexp
// package, so Go-flavour patterns get Go's syntax and leftmost-first matching.
//
// One request line in, one reply line out, flushed before the next read. The
// program keeps nothing of a request once it is answered (every pattern is
// compiled anew), only the room it reads, decodes and replies in.
package main

import (
	"fmt"
	"io"
	"os"
	"regexp"
	"strings"
)

const (
	// The limits the desktop program's own loops keep, so that every road
	// ends a runaway search the same way and with the same error.
	matchLimit       = 10000
	replacementLimit = 10000
	outputLimitBytes = 10000000

	matchLimitError       = "SafetyLimitExceeded: Match 10000"
	replacementLimitError = "SafetyLimitExceeded: Replacement 10000"
	outputLimitError      = "OutputTooLarge: 10000000"
	badRequest            = "bad request JSON"
)

func main() {
	if err := serve(os.Stdin, os.Stdout); err != nil {
		fmt.Fprintf(os.Stderr, "tavelbrook-go-engine: %v\n", err)
		os.Exit(2)
	}
}

// session is the state one program keeps between requests: nothing of the
// requests themselves, only room that is used again for each of them.
type session struct {
	decoder  requestDecoder
	expanded []byte // a replace request's result
	reply    []byte
}

// serve answers each request line read from in with one reply line written
// to out in one write, until in ends.
func serve(in io.Reader, out io.Writer) error {
	lines := newLineReader(in)
	var s session
	for {
		line, err := lines.next()
		if err == io.EOF {
			return nil
		}
		if err != nil {
			return fmt.Errorf("read stdin: %w", err)
		}
		if len(line) == 0 {
			continue
		}
		s.reply = append(s.answer(line), '\n')
		if _, err := out.Write(s.reply); err != nil {
			return fmt.Errorf("write stdout: %w", err)
		}
		if cap(s.reply) > lineBufferKeep {
			s.reply = nil
		}
		if cap(s.expanded) > lineBufferKeep {
			s.expanded = nil
		}
	}
}

// answer returns the reply to one request line, without its line feed.
func (s *session) answer(line []byte) []byte {
	dst := s.reply[:0]
	// A syntax error leaves every field empty; a field of the wrong type
	// stays empty while the others are still filled.
	req := s.decoder.decode(line)
	switch req.Op {
	case "":
		return appendErrorReply(dst, badRequest)
	case "test":
		return s.test(dst, req.Pattern, req.Flags, req.Text)
	case "replace":
		return s.replace(dst, req.Pattern, req.Flags, req.Text, req.Replacement)
	}
	return appendErrorReply(dst, "unknown op: "+req.Op)
}

// overMatchLimit says whether a search that has just found its limit-th
// match would go on to another attempt: it stops by itself only when that
// match is empty and stands at the very end of the text.
func overMatchLimit(found int, loc []int, textLen int) bool {
	return found >= matchLimit && !(loc[0] == loc[1] && loc[0] == textLen)
}

func (s *session) test(dst []byte, pattern, flags string, text []byte) []byte {
	re, err := regexp.Compile(buildInlineFlags(flags) + pattern)
	if err != nil {
		return appendErrorReply(dst, "compile: "+err.Error())
	}
	found := re.FindAllSubmatchIndex(text, matchLimit)
	if len(found) == matchLimit && overMatchLimit(len(found), found[len(found)-1], len(text)) {
		return appendErrorReply(dst, matchLimitError)
	}
	return appendTestReply(dst, text, found, groupNames(re.SubexpNames()))
}

func (s *session) replace(dst []byte, pattern, flags string, text, replacement []byte) []byte {
	re, err := regexp.Compile(buildInlineFlags(flags) + pattern)
	if err != nil {
		return appendErrorReply(dst, "compile: "+err.Error())
	}
	// The matches ReplaceAll would replace, at most one past the limit, each
	// expanded as it would expand it.
	found := re.FindAllSubmatchIndex(text, replacementLimit)
	out := s.expanded[:0]
	defer func() { s.expanded = out }()
	last := 0
	for n, loc := range found {
		out = append(out, text[last:loc[0]]...)
		out = re.Expand(out, replacement, text, loc)
		if len(out) > outputLimitBytes {
			return appendErrorReply(dst, outputLimitError)
		}
		if overMatchLimit(n+1, loc, len(text)) {
			return appendErrorReply(dst, replacementLimitError)
		}
		last = loc[1]
	}
	out = append(out, text[last:]...)
	if len(out) > outputLimitBytes {
		return appendErrorReply(dst, outputLimitError)
	}
	return appendReplaceReply(dst, out)
}

// buildInlineFlags keeps the flag letters Go's syntax knows (U, i, m, s) and
// drops the rest silently, since the interface sends letters of every flavour.
func buildInlineFlags(flags string) string {
	if flags == "" {
		return ""
	}
	var kept strings.Builder
	for _, r := range flags {
		switch r {
		case 'U', 'i', 'm', 's':
			kept.WriteRune(r)
		}
	}
	if kept.Len() == 0 {
		return ""
	}
	return "(?" + kept.String() + ")"
}
