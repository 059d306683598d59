// enginecheck drives tavelbrook-go-engine through its standard input and
// checks it: a table of exact request and reply lines, the longest request
// lines, the result limits, and agreement with Go's regexp package
// called directly on a table of patterns, flags and texts.
//
//	enginecheck ENGINE CASES-FILE
package main

import (
	"bufio"
	"bytes"
	"encoding/json"
	"fmt"
	"os"
	"os/exec"
	"reflect"
	"regexp"
	"strconv"
	"strings"
)

var passed, failed int

func check(name string, ok bool, format string, args ...interface{}) {
	if ok {
		passed++
		return
	}
	failed++
	fmt.Printf("FAIL %s: %s\n", name, fmt.Sprintf(format, args...))
}

func main() {
	if len(os.Args) != 3 {
		fmt.Fprintln(os.Stderr, "usage: enginecheck ENGINE CASES-FILE")
		os.Exit(2)
	}
	engine, casesFile := os.Args[1], os.Args[2]
	checkTable(engine, casesFile)
	checkLongLines(engine)
	checkLimits(engine)
	checkAgainstRegexp(engine)
	fmt.Printf("%d passed, %d failed\n", passed, failed)
	if failed > 0 {
		os.Exit(1)
	}
}

// run feeds input to a fresh engine process and returns its output, its
// standard error and its exit status.
func run(engine string, input []byte) (stdout, stderr []byte, status int) {
	cmd := exec.Command(engine)
	cmd.Stdin = bytes.NewReader(input)
	var out, errOut bytes.Buffer
	cmd.Stdout, cmd.Stderr = &out, &errOut
	err := cmd.Run()
	status = 0
	if exit, ok := err.(*exec.ExitError); ok {
		status = exit.ExitCode()
	} else if err != nil {
		fmt.Printf("FAIL cannot run %s: %v\n", engine, err)
		os.Exit(1)
	}
	return out.Bytes(), errOut.Bytes(), status
}

type tableCase struct {
	name, send string
	want       *string
}

func readCases(path string) []tableCase {
	data, err := os.ReadFile(path)
	if err != nil {
		fmt.Printf("FAIL read %s: %v\n", path, err)
		os.Exit(1)
	}
	var cases []tableCase
	for n, line := range strings.Split(string(data), "\n") {
		bad := func() { fmt.Printf("FAIL %s:%d: %q\n", path, n+1, line); os.Exit(1) }
		switch {
		case line == "" || strings.HasPrefix(line, "#"):
		case strings.HasPrefix(line, "case: "):
			cases = append(cases, tableCase{name: strings.TrimPrefix(line, "case: ")})
		case len(cases) == 0:
			bad()
		case strings.HasPrefix(line, "send: "):
			cases[len(cases)-1].send = strings.TrimPrefix(line, "send: ")
		case strings.HasPrefix(line, "sendq: "):
			s, err := strconv.Unquote(strings.TrimPrefix(line, "sendq: "))
			if err != nil {
				bad()
			}
			cases[len(cases)-1].send = s
		case strings.HasPrefix(line, "want: "):
			w := strings.TrimPrefix(line, "want: ")
			cases[len(cases)-1].want = &w
		case line == "want-none":
		default:
			bad()
		}
	}
	return cases
}

func checkTable(engine, casesFile string) {
	cases := readCases(casesFile)
	var sent []string
	for _, c := range cases {
		sent = append(sent, c.send)
	}
	out, errOut, status := run(engine, []byte(strings.Join(sent, "\n")))
	check("table: exit status at end of input", status == 0, "status %d, stderr %q", status, errOut)
	check("table: nothing on standard error", len(errOut) == 0, "stderr %q", errOut)
	check("table: output ends with a line feed", len(out) > 0 && out[len(out)-1] == '\n', "output %q", out)
	got := strings.Split(strings.TrimSuffix(string(out), "\n"), "\n")
	i := 0
	for _, c := range cases {
		if c.want == nil {
			continue
		}
		if i >= len(got) {
			check(c.name, false, "no reply")
			continue
		}
		check(c.name, got[i] == *c.want, "\n  got  %s\n  want %s", got[i], *c.want)
		i++
	}
	check("table: no extra reply lines", i == len(got), "%d lines, %d expected", len(got), i)
}

// checkLongLines sends the longest lines the desktop program can write: a
// text of 10,000,000 bytes whose every byte JSON escaping makes six bytes
// long, and the 9,999,999 line feeds that once ended the program.
func checkLongLines(engine string) {
	rows := []struct {
		name string
		text string
		want string
	}{
		{"a 60 MB line of escaped control characters", strings.Repeat("\x01", 10000000), `{"status":"ok","matches":[]}`},
		{"a text of 9,999,999 line feeds", strings.Repeat("\n", 9999999), `{"status":"ok","matches":[]}`},
	}
	for _, r := range rows {
		req, _ := json.Marshal(map[string]string{"op": "test", "pattern": "x", "flags": "", "text": r.text})
		follow := `{"op":"test","pattern":"a","flags":"","text":"a"}`
		input := append(append(req, '\n'), follow+"\n"...)
		out, errOut, status := run(engine, input)
		want := r.want + "\n" + `{"status":"ok","matches":[{"match":"a","index":0,"captures":[],"groups":{}}]}` + "\n"
		check(r.name+" is answered, and so is the next line", status == 0 && string(out) == want,
			"status %d, stdout %.200q, stderr %q", status, out, errOut)
	}
	out, _, status := run(engine, nil)
	check("empty input ends with status 0 and no output", status == 0 && len(out) == 0, "status %d, %q", status, out)
}

// checkLimits: the engine stops where the desktop program's own loops stop,
// with the same messages.
func checkLimits(engine string) {
	const (
		matchError       = `{"status":"error","message":"SafetyLimitExceeded: Match 10000"}`
		replacementError = `{"status":"error","message":"SafetyLimitExceeded: Replacement 10000"}`
		outputError      = `{"status":"error","message":"OutputTooLarge: 10000000"}`
	)
	a := strings.Repeat
	rows := []struct {
		name, op, pattern, text, replacement string
		want                                 string // a reply, or a prefix of one ending in "["
	}{
		{"one million matches", "test", "a", a("a", 1000000), "", matchError},
		{"exactly 10,000 matches, the next attempt finds none", "test", "a", a("a", 10000), "", matchError},
		{"9,999 matches", "test", "a", a("a", 9999) + "b", "", `{"status":"ok","matches":[`},
		{"10,000 empty matches, the last at the end", "test", "", a("a", 9999), "", `{"status":"ok","matches":[`},
		{"10,001 empty matches", "test", "", a("a", 10000), "", matchError},
		{"one million replacements", "replace", "a", a("a", 1000000), "b", replacementError},
		{"10,000 replacements and text left", "replace", "a", a("a", 10000), "b", replacementError},
		{"10,000 replacements, the last an empty match at the end", "replace", "", a("a", 9999), "-",
			`{"status":"ok_replace","result":"-` + a("a-", 9999) + `"}`},
		{"output of exactly 10,000,000 bytes", "replace", "a", a("a", 5000), a("x", 2000),
			`{"status":"ok_replace","result":"` + a("x", 10000000) + `"}`},
		{"output over 10,000,000 bytes", "replace", "a", a("a", 5001), a("x", 2000), outputError},
		{"a long tail after the last replacement", "replace", "^", a("a", 10000000), "b", outputError},
	}
	for _, r := range rows {
		req, _ := json.Marshal(map[string]string{"op": r.op, "pattern": r.pattern, "flags": "", "text": r.text,
			"replacement": r.replacement})
		out, errOut, status := run(engine, append(req, '\n'))
		got := strings.TrimSuffix(string(out), "\n")
		ok := got == r.want
		if strings.HasSuffix(r.want, "[") {
			ok = strings.HasPrefix(got, r.want)
		}
		check("limit: "+r.name, status == 0 && ok, "status %d, stdout %.200q, stderr %q", status, out, errOut)
	}
}

// What the engine must answer, built from Go's regexp called directly.
type wantMatch struct {
	Match    string            `json:"match"`
	Index    int               `json:"index"`
	Captures []*string         `json:"captures"`
	Groups   map[string]string `json:"groups"`
}

func directTest(compiled, text string) interface{} {
	re, err := regexp.Compile(compiled)
	if err != nil {
		return map[string]interface{}{"status": "error", "message": "compile: " + err.Error()}
	}
	matches := []wantMatch{}
	for _, sub := range re.FindAllStringSubmatchIndex(text, -1) {
		m := wantMatch{Match: text[sub[0]:sub[1]], Index: sub[0], Captures: []*string{}, Groups: map[string]string{}}
		for g, name := range re.SubexpNames() {
			if g == 0 {
				continue
			}
			if sub[2*g] < 0 {
				m.Captures = append(m.Captures, nil)
				continue
			}
			s := text[sub[2*g]:sub[2*g+1]]
			m.Captures = append(m.Captures, &s)
			if name != "" {
				m.Groups[name] = s
			}
		}
		matches = append(matches, m)
	}
	return map[string]interface{}{"status": "ok", "matches": matches}
}

func directReplace(compiled, text, template string) interface{} {
	re, err := regexp.Compile(compiled)
	if err != nil {
		return map[string]interface{}{"status": "error", "message": "compile: " + err.Error()}
	}
	return map[string]interface{}{"status": "ok_replace", "result": re.ReplaceAllString(text, template)}
}

// generic turns a value into the form json.Unmarshal gives, for comparison.
func generic(v interface{}) interface{} {
	data, _ := json.Marshal(v)
	var g interface{}
	_ = json.Unmarshal(data, &g)
	return g
}

func checkAgainstRegexp(engine string) {
	// The compiled form is written out by hand: the flag letters Go knows,
	// in input order, as an inline prefix.
	type row struct{ pattern, flags, compiled, text string }
	rows := []row{
		{`\d+`, "", `\d+`, "a1 b22 c333"},
		{`(?P<year>\d{4})-(?P<month>\d\d)`, "g", `(?P<year>\d{4})-(?P<month>\d\d)`, "2023-01 and 1999-12"},
		{`(a)|(b)`, "", `(a)|(b)`, "ab"},
		{`é|ß`, "i", `(?i)é|ß`, "ÉSSßé"},
		{`k`, "i", `(?i)k`, "K\u212a"},
		{`^\w+$`, "m", `(?m)^\w+$`, "one\ntwo\r\nthree"},
		{`a.c`, "s", `(?s)a.c`, "a\nc abc"},
		{`a.c`, "", `a.c`, "a\nc abc"},
		{`<.+>`, "U", `(?U)<.+>`, "<a><b>"},
		{`<.+?>`, "U", `(?U)<.+?>`, "<a><b>"},
		{``, "", ``, "héllo"},
		{`x*`, "", `x*`, "axxb\U0001F600"},
		{`\bfoo\b`, "gimsuy", `(?ims)\bfoo\b`, "foo Foo food FOO"},
		{`\p{Greek}+`, "", `\p{Greek}+`, "abc αβγ δ"},
		{`[[:alpha:]]+`, "x", `[[:alpha:]]+`, "ab12cd"},
		{`(a(b(c)?)?)+`, "", `(a(b(c)?)?)+`, "abcaba"},
		{`\Qa.b\E`, "", `\Qa.b\E`, "a.b axb"},
		{`(?i)A(?-i)a`, "", `(?i)A(?-i)a`, "aa aA Aa"},
		{`\x{1F600}`, "", `\x{1F600}`, "x\U0001F600y"},
		{`(`, "", `(`, ""},
		{`a{1001}`, "", `a{1001}`, ""},
		{`(?<n>a)`, "", `(?<n>a)`, "a"},
		{`\1`, "", `\1`, ""},
		{`a++`, "", `a++`, ""},
		{`(?=a)`, "", `(?=a)`, ""},
		{`[`, "i", `(?i)[`, ""},
	}
	templates := []string{"", "<$0>", "$1", "${1}x", "$1x", "$$", "$", "\\1", "$month/$year", "${year}", "$9", "$name"}
	for _, r := range rows {
		reqs := []interface{}{}
		wants := []interface{}{}
		reqs = append(reqs, map[string]string{"op": "test", "pattern": r.pattern, "flags": r.flags, "text": r.text, "flavor": "go"})
		wants = append(wants, directTest(r.compiled, r.text))
		for _, t := range templates {
			reqs = append(reqs, map[string]string{"op": "replace", "pattern": r.pattern, "flags": r.flags, "text": r.text,
				"replacement": t, "flavor": "go"})
			wants = append(wants, directReplace(r.compiled, r.text, t))
		}
		var input bytes.Buffer
		for _, q := range reqs {
			line, _ := json.Marshal(q)
			input.Write(line)
			input.WriteByte('\n')
		}
		out, errOut, status := run(engine, input.Bytes())
		name := fmt.Sprintf("agrees with regexp: %q flags %q on %q", r.pattern, r.flags, r.text)
		if status != 0 {
			check(name, false, "status %d, stderr %q", status, errOut)
			continue
		}
		sc := bufio.NewScanner(bytes.NewReader(out))
		sc.Buffer(make([]byte, 1<<20), 1<<24)
		for i, want := range wants {
			if !sc.Scan() {
				check(name, false, "reply %d missing", i)
				break
			}
			var got interface{}
			if err := json.Unmarshal(sc.Bytes(), &got); err != nil {
				check(name, false, "reply %d not JSON: %s", i, sc.Text())
				continue
			}
			check(fmt.Sprintf("%s (request %d)", name, i), reflect.DeepEqual(got, generic(want)),
				"\n  got  %s\n  want %v", sc.Text(), generic(want))
		}
	}
}
