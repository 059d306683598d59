#!/usr/bin/perl
# Engine script of the Perl flavour.
#
# Speaks the engine line protocol on standard input and output: one JSON
# request per line, one JSON reply per line, flushed. Matching is Perl's own
# regular-expression engine; offsets are UTF-8 byte offsets, like the
# in-process engines.
#
# Flags: i, m, s, x, n (no auto-capture), a (ASCII classes); other letters
# (g, u, ...) are accepted and ignored: every search here is global and
# Unicode-aware. Replacement templates are read as Perl reads the
# replacement side of s///: $1, ${1}, \1, $+{name}, $&, $`, $', $+, the
# case changes \U \L \F \Q \u \l \E, and the string escapes (\n, \x{263A},
# \N{U+263A}, octal, \c); ${name} is taken for the named group. The template
# is expanded by this script, never evaluated as Perl code.
#
# A search stops where the desktop program's own loops stop (10,000 matches
# or replacements, an output over 10,000,000 bytes) with the message the
# desktop program turns into the same typed error.
use strict;
use warnings;
use utf8;
use feature qw(fc unicode_strings);
use charnames ();
use Encode ();

# Runtime-interpolated patterns must not run code blocks: `use re 'eval'` is
# deliberately absent, so (?{ ... }) in a pattern is a compile error.

# JSON::XS reads and writes a text of a megabyte in milliseconds; JSON::PP,
# the pure-Perl module with the same interface and output, takes half a
# second to read it. JSON::PP stands in where JSON::XS is not installed.
my $json_class = eval { require JSON::XS; 'JSON::XS' } // do { require JSON::PP; 'JSON::PP' };
my $json = $json_class->new->utf8(0)->canonical(1)->allow_nonref(1);

binmode STDIN, ':raw';
binmode STDOUT, ':raw';
$| = 1;

sub error_reply { return { status => 'error', message => $_[0] } }

use constant {
    RESULT_LIMIT       => 10000,
    OUTPUT_LIMIT_BYTES => 10000000,
};

# Whether the loops would search again after the found-th match: they stop
# by themselves only after an empty match at the very end of the text.
sub past_limit {
    my ($found, $start, $end, $length) = @_;
    return $found >= RESULT_LIMIT && !($start == $end && $end == $length);
}

sub field {
    my ($request, $key) = @_;
    my $value = $request->{$key};
    die { message => "bad request JSON: field '$key' must be a string" }
        if !defined $value || ref $value;
    return "$value";
}

sub compile_pattern {
    my ($pattern, $flags) = @_;
    my $mods = '';
    for my $letter (split //, $flags) {
        $mods .= $letter if $letter =~ /^[imsxna]$/ && index($mods, $letter) < 0;
    }
    my $re = eval { $mods eq '' ? qr/$pattern/u : qr/(?$mods)$pattern/u };
    if (!defined $re) {
        my $err = $@ // 'unknown error';
        $err =~ s/\s+\z//;
        $err =~ s/ at \S+ line \d+(?:, <\w+> (?:line|chunk) \d+)?\.?\z//;
        die { message => "compile: $err" };
    }
    return $re;
}

# A text's UTF-8 bytes, and a function from increasing character offsets of
# the text to byte offsets. Every place in a text is worked out on its bytes:
# substr with a character offset, and @- and @+, count a text of wide
# characters from its start at every use, which made a long text with many
# matches take minutes.
sub text_bytes {
    my ($text) = @_;
    my $bytes = Encode::encode('UTF-8', $text);
    my ($char, $byte) = (0, 0);
    my $offset = sub {
        my ($to) = @_;
        ($char, $byte) = (0, 0) if $to < $char;
        while ($char < $to && $byte < length $bytes) {
            # The next (to - char) bytes hold at most that many characters;
            # each character starts with a byte outside 0x80..0xBF.
            my $stretch = substr($bytes, $byte, $to - $char);
            $char += ($stretch =~ tr/\x80-\xBF//c);
            $byte += length $stretch;
            # The stretch may end inside a character it has counted.
            $byte++ while $byte < length $bytes && (vec($bytes, $byte, 8) & 0xC0) == 0x80;
        }
        return $byte;
    };
    return ($bytes, $offset);
}

# The groups of the last successful match: captures by number, named groups
# that took part. Read as strings: @- and @+ on a text of wide characters
# count its characters from the start again at every use.
sub last_groups {
    my @captures = map { ${^CAPTURE}[$_] } 0 .. $#+ - 1;
    my %groups;
    for my $name (keys %+) {
        $groups{$name} = $+{$name} if defined $+{$name};
    }
    return (\@captures, \%groups);
}

sub run_test {
    my ($request) = @_;
    my $re = compile_pattern(field($request, 'pattern'), field($request, 'flags'));
    my $text = field($request, 'text');
    my (undef, $offset) = text_bytes($text);
    my $length = length $text;
    my @matches;
    while ($text =~ /$re/g) {
        # The match's start in characters from pos(), which keeps its place
        # from one match to the next.
        my $whole = $&;
        my $start = pos($text) - length $whole;
        my ($captures, $groups) = last_groups();
        push @matches, {
            match    => $whole,
            index    => $offset->($start),
            captures => $captures,
            groups   => $groups,
        };
        die { message => 'SafetyLimitExceeded: Match 10000' }
            if past_limit(scalar @matches, $start, pos($text), $length);
    }
    return { status => 'ok', matches => \@matches };
}

# The replacement side of s///, as Perl reads a double-quoted string, read
# here into a list of steps so that it is never evaluated as Perl code:
#   [lit => text], [group => n], [named => name], [var => '&', '`', "'" or '+'],
#   [push => one of U L F Q u l], [pop => undef].
# Case changes nest as Perl nests them: \U \L \F \Q and \u \l open a level
# that \E or the end of the template closes; \E first closes the \u and \l
# levels above the nearest other one. A \U, \L or \F closes every level up
# to and including an open \U, \L or \F before it opens its own, and "\L\u"
# and "\U\l" are read as "\u\L" and "\l\U". A case letter directly before
# \E does nothing. Other variables than the match's own ($name, @name) are
# kept as written: this script has none of the caller's variables.
my %char_escapes = (n => "\n", t => "\t", r => "\r", f => "\f", b => "\b", a => "\a", e => "\e");

sub template_error { die { message => "replace: $_[0]" } }

sub parse_template {
    my ($t) = @_;
    my (@steps, @open);    # @open: [letter, whether the level holds anything]
    my $content = sub { $open[-1][1] = 1 if @open };
    # A run of literal text is one step, so a long template costs one copy.
    my $literal = sub {
        $content->();
        if (@steps && $steps[-1][0] eq 'lit') { $steps[-1][1] .= $_[0] } else { push @steps, [lit => $_[0]] }
    };
    my $close = sub { pop @open; push @steps, ['pop']; $content->() };
    # Each step looks at a bounded stretch ahead, never at a copy of the rest.
    my $i = 0;
    my $n = length $t;
    while ($i < $n) {
        my $c = substr($t, $i, 1);
        if ($c eq '\\' && $i + 1 < $n) {
            my $d = substr($t, $i + 1, 1);
            if ($d eq 'E') {
                $close->() while @open && $open[-1][0] =~ /^[ul]\z/;
                $close->() if @open;
                $i += 2;
            } elsif ($d =~ /^[LUFQul]\z/) {
                if (substr($t, $i + 2, 2) eq '\\E') {
                    $i += 4;
                    next;
                }
                if (($d eq 'L' && substr($t, $i + 2, 2) eq '\\u') || ($d eq 'U' && substr($t, $i + 2, 2) eq '\\l')) {
                    substr($t, $i + 1, 3) = substr($t, $i + 3, 1) . '\\' . $d;
                    $d = substr($t, $i + 1, 1);
                }
                if ($d =~ /^[LUF]\z/ && grep { $_->[0] =~ /^[LUF]\z/ } @open) {
                    # Perl's parser takes a level closed here before it holds
                    # anything for an empty call: a syntax error.
                    template_error('syntax error') unless $open[-1][1];
                    $close->();
                    next;    # the same letter again, one level down
                }
                push @open, [$d, 0];
                push @steps, [push => $d];
                $i += 2;
            } elsif ($d =~ /^[1-9]\z/ && substr($t, $i + 2, 1) !~ /^[0-9]\z/) {
                # \1 to \9 on the replacement side are $1 to $9.
                $content->();
                push @steps, [group => $d];
                $i += 2;
            } elsif (substr($t, $i + 1, 256) =~ /^([0-7]{1,3})/) {
                $literal->(chr oct $1);
                $i += 1 + length $1;
            } elsif (substr($t, $i + 1, 256) =~ /^([xoN])\{/ && index($t, '}', $i) < 0) {
                template_error("Missing right brace on \\$1\{\}");
            } elsif (substr($t, $i + 1, 256) =~ /^o\{([0-7_]*)\}/) {
                $literal->(chr oct "0$1");
                $i += 1 + length $&;
            } elsif (substr($t, $i + 1, 256) =~ /^x(?:\{([0-9A-Fa-f_]*)[^}]*\}|([0-9A-Fa-f]{0,2}))/) {
                my $hex = defined $1 ? $1 : $2;
                $hex =~ tr/_//d;
                $literal->(chr hex($hex eq '' ? '0' : $hex));
                $i += 1 + length $&;
            } elsif (substr($t, $i + 1, 256) =~ /^N\{U\+([0-9A-Fa-f_]+)\}/) {
                (my $hex = $1) =~ tr/_//d;
                $literal->(chr hex $hex);
                $i += 1 + length $&;
            } elsif (substr($t, $i + 1, 256) =~ /^N\{([^}]*)\}/) {
                my $name = $1;
                my $char = charnames::string_vianame($name);
                template_error("Unknown charname '$name'") unless defined $char;
                $literal->($char);
                $i += 1 + length $&;
            } elsif ($d eq 'c') {
                template_error('Missing control char name in \c') if $i + 2 >= $n;
                $literal->(chr(ord(uc substr($t, $i + 2, 1)) ^ 64));
                $i += 3;
            } else {
                $literal->(exists $char_escapes{$d} ? $char_escapes{$d} : $d);
                $i += 2;
            }
        } elsif ($c eq '$') {
            my $rest = substr($t, $i + 1, 256);
            if ($rest eq '') {
                template_error('Final $ should be \$ or $name');
            } elsif ($rest =~ /^(\d+)/ || $rest =~ /^\{(\d+)\}/) {
                $content->();
                push @steps, [group => 0 + $1];
                $i += 1 + length $&;
            } elsif ($rest =~ /^\+\{(\w+)\}/ || $rest =~ /^\{(\w+)\}/) {
                $content->();
                push @steps, [named => $1];
                $i += 1 + length $&;
            } elsif ($rest =~ /^[&`'+]/) {
                $content->();
                push @steps, [var => $&];
                $i += 2;
            } elsif ($rest =~ /^\{/) {
                # ${ ... } around anything else is a block of code to Perl;
                # it stays text here, but an unclosed one is refused as Perl
                # refuses it.
                template_error('Missing right curly or square bracket') if index($t, '}', $i) < 0;
                $literal->('$');
                $i += 1;
            } else {
                $literal->('$');
                $i += 1;
            }
        } else {
            pos($t) = $i;
            my $run = $t =~ /\G[^\\\$]+/gc ? $& : $c;
            $literal->($run);
            $i += length $run;
        }
    }
    return \@steps;
}

my %case_change = (
    U => sub { uc $_[0] },
    L => sub { lc $_[0] },
    F => sub { fc $_[0] },
    Q => sub { quotemeta $_[0] },
    u => sub { ucfirst $_[0] },
    l => sub { lcfirst $_[0] },
);

# The expansion for one match. $around gives the text before or after it.
sub expand {
    my ($steps, $whole, $captures, $groups, $around) = @_;
    my @levels = (['', '']);
    for my $step (@$steps) {
        my ($kind, $value) = @$step;
        if ($kind eq 'lit') {
            $levels[-1][1] .= $value;
        } elsif ($kind eq 'group') {
            $levels[-1][1] .= $value == 0 ? $whole : ($captures->[$value - 1] // '');
        } elsif ($kind eq 'named') {
            $levels[-1][1] .= $groups->{$value} // '';
        } elsif ($kind eq 'var') {
            $levels[-1][1] .=
                $value eq '&' ? $whole
              : $value eq '+' ? ((grep { defined } @$captures)[-1] // '')
              :                 $around->($value);
        } elsif ($kind eq 'push') {
            push @levels, [$value, ''];
        } else {
            my $level = pop @levels;
            $levels[-1][1] .= $case_change{$level->[0]}->($level->[1]);
        }
    }
    while (@levels > 1) {
        my $level = pop @levels;
        $levels[-1][1] .= $case_change{$level->[0]}->($level->[1]);
    }
    return $levels[0][1];
}

sub run_replace {
    my ($request) = @_;
    my $re = compile_pattern(field($request, 'pattern'), field($request, 'flags'));
    my $text = field($request, 'text');
    # Perl reads the replacement side when it compiles s///, so a bad one is
    # refused whether or not anything matches.
    my $steps = parse_template(field($request, 'replacement'));
    my ($bytes, $offset) = text_bytes($text);
    my $length = length $text;
    # The result is put together in UTF-8 from the text's own bytes.
    my ($result, $last, @replacements) = ('', 0);
    while ($text =~ /$re/g) {
        my $whole = $&;
        my $end = pos($text);
        my $start = $end - length $whole;
        my ($captures, $groups) = last_groups();
        my $byte_start = $offset->($start);
        my $byte_end = $offset->($end);
        my $around = sub {
            Encode::decode('UTF-8', $_[0] eq '`' ? substr($bytes, 0, $byte_start) : substr($bytes, $byte_end));
        };
        my $inserted = expand($steps, $whole, $captures, $groups, $around);
        $result .= substr($bytes, $last, $byte_start - $last) . Encode::encode('UTF-8', $inserted);
        die { message => 'OutputTooLarge: 10000000' } if length $result > OUTPUT_LIMIT_BYTES;
        $last = $byte_end;
        push @replacements, [$byte_start, $byte_end, $inserted];
        die { message => 'SafetyLimitExceeded: Replacement 10000' }
            if past_limit(scalar @replacements, $start, $end, $length);
    }
    $result .= substr($bytes, $last);
    die { message => 'OutputTooLarge: 10000000' } if length $result > OUTPUT_LIMIT_BYTES;
    return {
        status       => 'ok_replace',
        result       => Encode::decode('UTF-8', $result),
        replacements => \@replacements,
    };
}

sub answer {
    my ($line) = @_;
    my $decoded = eval { Encode::decode('UTF-8', $line, Encode::FB_CROAK) };
    return error_reply('bad request JSON: invalid UTF-8') unless defined $decoded;
    my $request = eval { $json->decode($decoded) };
    if (!defined $request) {
        my $err = $@ // 'not JSON';
        $err =~ s/\s+\z//;
        $err =~ s/ at \S+ line \d+(?:, <\w+> (?:line|chunk) \d+)?\.?\z//;
        return error_reply("bad request JSON: $err");
    }
    return error_reply('bad request JSON: expected an object') unless ref $request eq 'HASH';
    my $reply = eval {
        my $op = field($request, 'op');
        $op eq 'test'    ? run_test($request)
      : $op eq 'replace' ? run_replace($request)
      :                    error_reply("unknown op: $op");
    };
    return $reply if defined $reply;
    my $err = $@;
    return error_reply($err->{message}) if ref $err eq 'HASH';
    $err =~ s/\s+\z//;
    return error_reply("engine: $err");
}

while (defined(my $line = <STDIN>)) {
    $line =~ s/\n\z//;
    my $reply = answer($line);
    my $text = $json->encode($reply);
    print STDOUT Encode::encode('UTF-8', $text), "\n" or exit 0;
}
exit 0;
