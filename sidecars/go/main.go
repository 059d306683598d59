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
	initialLineBuffer = 1 << 20  // 1 MiB, allocated once
	maxLineBuffer     = 10 << 20 // a longer line ends the program
	outputBuffer      = 4096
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
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(make([]byte, initialLineBuffer), maxLineBuffer)
	out := bufio.NewWriterSize(os.Stdout, outputBuffer)

	for in.Scan() {
		line := in.Bytes() // ScanLines has already dropped one "\r" before "\n"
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
	if err := in.Err(); err != nil {
		fmt.Fprintf(os.Stderr, "tavelbrook-go-engine: read stdin: %v\n", err)
		os.Exit(2)
	}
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
	for _, loc := range re.FindAllStringSubmatchIndex(text, -1) {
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
	return okReplaceResponse{Status: "ok_replace", Result: re.ReplaceAllString(text, replacement)}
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
