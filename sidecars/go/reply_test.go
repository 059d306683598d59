package main

import (
	"bytes"
	"encoding/json"
	"math/rand"
	"regexp"
	"strings"
	"testing"
)

// Every string must come out as encoding/json writes it, the host and the
// exact-line checks read what it writes.
func TestAppendJSONStringMatchesEncodingJSON(t *testing.T) {
	var all []byte
	for b := 0; b < 0x80; b++ {
		all = append(all, byte(b))
	}
	cases := []string{
		"", string(all), "<a href=\"x\">&amp;</a>", "\u2028 \u2029 \u202a", "é😀€ß",
		"\xff", "a\xc3", "\xc3(", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80\x80é",
		strings.Repeat("plain text ", 20) + "\x01" + strings.Repeat("é", 20) + "\u2028",
	}
	random := rand.New(rand.NewSource(11))
	pieces := []string{"a", "\x00", "\x1f", "\x7f", "<", "&", "\\", "\"", "é", "\u2028", "\xff", "\xe2\x80", "😀"}
	for n := 0; n < 5000; n++ {
		var b strings.Builder
		for k := random.Intn(20); k > 0; k-- {
			b.WriteString(strings.Repeat("x", random.Intn(12)))
			b.WriteString(pieces[random.Intn(len(pieces))])
		}
		cases = append(cases, b.String())
	}
	for _, s := range cases {
		want, _ := json.Marshal(s)
		if got := appendJSONString(nil, []byte(s)); !bytes.Equal(got, want) {
			t.Fatalf("%q:\n got %s\nwant %s", s, got, want)
		}
	}
}

// The replies as encoding/json writes the values the engine once built for
// it: a map for the groups, a nil pointer for a group that took no part.
type wantMatch struct {
	Match    string            `json:"match"`
	Index    int               `json:"index"`
	Captures []*string         `json:"captures"`
	Groups   map[string]string `json:"groups"`
}

func wantTestReply(pattern, text string) []byte {
	re := regexp.MustCompile(pattern)
	matches := []wantMatch{}
	for _, loc := range re.FindAllStringSubmatchIndex(text, -1) {
		m := wantMatch{Match: text[loc[0]:loc[1]], Index: loc[0], Captures: []*string{}, Groups: map[string]string{}}
		for g, name := range re.SubexpNames()[1:] {
			if loc[2*g+2] < 0 {
				m.Captures = append(m.Captures, nil)
				continue
			}
			s := text[loc[2*g+2]:loc[2*g+3]]
			m.Captures = append(m.Captures, &s)
			if name != "" {
				m.Groups[name] = s
			}
		}
		matches = append(matches, m)
	}
	out, _ := json.Marshal(struct {
		Status  string      `json:"status"`
		Matches []wantMatch `json:"matches"`
	}{"ok", matches})
	return out
}

func TestTestRepliesMatchEncodingJSON(t *testing.T) {
	cases := []struct{ name, pattern, text string }{
		{"no match", `z`, "abc"},
		{"groups that took no part are null and left out", `(?P<x>a)?(b)(?P<y>c)?`, "b abc ab"},
		{"group names come out sorted", `(?P<zeta>a)(?P<alpha>b)(?P<Mid>c)`, "abc"},
		{"a name given twice keeps the last group that took part", `(?P<n>x)(?P<n>y)?|(?P<n>z)`, "x xy z"},
		{"text that needs escaping", `(?s)(.)(?P<rest>.*)`, "<\"\\\u2028\x01\ttab>&é😀"},
		{"empty matches at every place", `(?P<e>)`, "aé"},
	}
	var s session
	for _, c := range cases {
		line, _ := json.Marshal(map[string]string{"op": "test", "pattern": c.pattern, "text": c.text})
		if got, want := s.answer(line), wantTestReply(c.pattern, c.text); !bytes.Equal(got, want) {
			t.Errorf("%s:\n got %s\nwant %s", c.name, got, want)
		}
	}
}
