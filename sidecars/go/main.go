// tavelbrook-go-engine answers the engine line protocol with Go's own regexp
// package, so Go-flavour patterns get Go's syntax and leftmost-first matching.
//
// One request line in, one reply line out, flushed before the next read. The
// program keeps nothing between requests: every pattern is compiled anew.
package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"io"
	"os"
	"regexp"
	"strings"
)

const (
	inputBuffer  = 1 << 20 // 1 MiB, allocated once; a longer line is gathered from it
	outputBuffer = 4096

	// The limits the desktop program's own loops keep, so that every road
	// ends a runaway search the same way and with the same error.
	matchLimit       = 10000
	replacementLimit = 10000
	outputLimitBytes = 10000000
)

var (
	matchLimitError       = errResponse{Status: "error", Message: "SafetyLimitExceeded: Match 10000"}
	replacementLimitError = errResponse{Status: "error", Message: "SafetyLimitExceeded: Replacement 10000"}
	outputLimitError      = errResponse{Status: "error", Message: "OutputTooLarge: 10000000"}
)

// request holds one decoded request line. encoding/json matches keys without
// regard to case (preferring an exact match), and ignores unknown keys.
type request struct {
	Op          string `json:"op"`
	Pattern     string `json:"pattern"`
	Flags       string `json:"flags"`
	Text        string `json:"text"`
	Replacement string `json:"replacement"`
	Flavor      string `json:"flavor"` // read so that it is accepted; never used
}

type match struct {
	Match    string            `json:"match"`
	Index    int               `json:"index"`
	Captures []*string         `json:"captures"`
	Groups   map[string]string `json:"groups"`
}

type okResponse struct {
	Status  string  `json:"status"`
	Matches []match `json:"matches"`
}

type okReplaceResponse struct {
	Status string `json:"status"`
	Result string `json:"result"`
}

type errResponse struct {
	Status  string `json:"status"`
	Message string `json:"message"`
}

var badRequest = errResponse{Status: "error", Message: "bad request JSON"}

func main() {
	in := bufio.NewReaderSize(os.Stdin, inputBuffer)
	out := bufio.NewWriterSize(os.Stdout, outputBuffer)

	var line []byte
	for {
		var err error
		line, err = readLine(in, line[:0])
		if err == io.EOF {
			break
		}
		if err != nil {
			fmt.Fprintf(os.Stderr, "tavelbrook-go-engine: read stdin: %v\n", err)
			os.Exit(2)
		}
		if len(line) == 0 {
			continue
		}
		// A syntax error leaves every field empty; a field of the wrong type
		// stays empty while the others are still filled.
		req := decodeRequest(line)
		var reply interface{} = badRequest
		if req.Op != "" {
			reply = handle(req.Op, req.Pattern, req.Flags, req.Text, req.Replacement, req.Flavor)
		}
		emitJSON(out, reply)
		_ = out.Flush()
	}
}

// readLine appends the next line to buf, without its line feed and one
// carriage return before it. A line has no length limit: the desktop program
// sends texts of up to 10 MB, which JSON escaping can make six times longer.
// A last line without a line feed still counts; io.EOF means nothing was left.
func readLine(in *bufio.Reader, buf []byte) ([]byte, error) {
	for {
		chunk, err := in.ReadSlice('\n')
		buf = append(buf, chunk...)
		switch err {
		case nil:
			buf = buf[:len(buf)-1]
		case bufio.ErrBufferFull:
			continue
		case io.EOF:
			if len(buf) == 0 {
				return buf, io.EOF
			}
		default:
			return buf, err
		}
		if n := len(buf); n > 0 && buf[n-1] == '\r' {
			buf = buf[:n-1]
		}
		return buf, nil
	}
}

// overMatchLimit says whether a search that has just found its limit-th
// match would go on to another attempt: it stops by itself only when that
// match is empty and stands at the very end of the text.
func overMatchLimit(found int, loc []int, text string) bool {
	return found >= matchLimit && !(loc[0] == loc[1] && loc[0] == len(text))
}

func handle(op, pattern, flags, text, replacement, flavor string) interface{} {
	_ = flavor
	switch op {
	case "test":
		return handleTest(pattern, flags, text)
	case "replace":
		return handleReplace(pattern, flags, text, replacement)
	}
	return errResponse{Status: "error", Message: "unknown op: " + op}
}

func handleTest(pattern, flags, text string) interface{} {
	re, err := regexp.Compile(buildInlineFlags(flags) + pattern)
	if err != nil {
		return errResponse{Status: "error", Message: "compile: " + err.Error()}
	}
	names := re.SubexpNames()
	matches := []match{}
	found := re.FindAllStringSubmatchIndex(text, matchLimit)
	if len(found) == matchLimit && overMatchLimit(len(found), found[len(found)-1], text) {
		return matchLimitError
	}
	for _, loc := range found {
		m := match{
			Match:    text[loc[0]:loc[1]],
			Index:    loc[0],
			Captures: []*string{},
			Groups:   map[string]string{},
		}
		for g := 1; g < len(loc)/2; g++ {
			start, end := loc[2*g], loc[2*g+1]
			if start < 0 {
				m.Captures = append(m.Captures, nil)
				continue
			}
			captured := text[start:end]
			m.Captures = append(m.Captures, &captured)
			if names[g] != "" {
				m.Groups[names[g]] = captured
			}
		}
		matches = append(matches, m)
	}
	return okResponse{Status: "ok", Matches: matches}
}

func handleReplace(pattern, flags, text, replacement string) interface{} {
	re, err := regexp.Compile(buildInlineFlags(flags) + pattern)
	if err != nil {
		return errResponse{Status: "error", Message: "compile: " + err.Error()}
	}
	// The matches ReplaceAllString would replace, at most one past the limit,
	// each expanded as it would expand it.
	found := re.FindAllStringSubmatchIndex(text, replacementLimit)
	var out []byte
	last := 0
	for n, loc := range found {
		out = append(out, text[last:loc[0]]...)
		out = re.ExpandString(out, replacement, text, loc)
		if len(out) > outputLimitBytes {
			return outputLimitError
		}
		if overMatchLimit(n+1, loc, text) {
			return replacementLimitError
		}
		last = loc[1]
	}
	out = append(out, text[last:]...)
	if len(out) > outputLimitBytes {
		return outputLimitError
	}
	return okReplaceResponse{Status: "ok_replace", Result: string(out)}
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

func emitJSON(w io.Writer, reply interface{}) {
	enc := json.NewEncoder(w)
	if err := enc.Encode(reply); err != nil {
		_ = enc.Encode(errResponse{Status: "error", Message: "internal: emit error: " + err.Error()})
	}
}
