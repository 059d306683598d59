// direct PATTERN TEXT-FILE SECONDS
//
// The in-process side of the engine round-trip benchmark: the same work the
// Go engine does for one test request (compile, find all with groups, build
// the match records), without the protocol. Prints "requests seconds matches".
package main

import (
	"fmt"
	"os"
	"regexp"
	"strconv"
	"time"
)

type match struct {
	text     string
	index    int
	captures []*string
	groups   map[string]string
}

func run(pattern, text string) int {
	re := regexp.MustCompile(pattern)
	names := re.SubexpNames()
	var out []match
	for _, loc := range re.FindAllStringSubmatchIndex(text, -1) {
		m := match{text: text[loc[0]:loc[1]], index: loc[0], groups: map[string]string{}}
		for g := 1; g < len(loc)/2; g++ {
			if loc[2*g] < 0 {
				m.captures = append(m.captures, nil)
				continue
			}
			s := text[loc[2*g]:loc[2*g+1]]
			m.captures = append(m.captures, &s)
			if names[g] != "" {
				m.groups[names[g]] = s
			}
		}
		out = append(out, m)
	}
	return len(out)
}

func main() {
	if len(os.Args) != 4 {
		fmt.Fprintln(os.Stderr, "usage: direct PATTERN TEXT-FILE SECONDS")
		os.Exit(2)
	}
	data, err := os.ReadFile(os.Args[2])
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	budget, _ := strconv.ParseFloat(os.Args[3], 64)
	pattern, text := os.Args[1], string(data)
	run(pattern, text) // warm-up, not timed
	start := time.Now()
	requests, matches := 0, 0
	for {
		matches = run(pattern, text)
		requests++
		if time.Since(start).Seconds() >= budget {
			break
		}
	}
	fmt.Printf("%d %.6f %d\n", requests, time.Since(start).Seconds(), matches)
}
