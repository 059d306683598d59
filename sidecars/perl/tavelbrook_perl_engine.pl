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
# Unicode-aware. Replacement templates follow Perl's replacement side:
# $1, ${1}, $+{name}, ${name}, $&, and the escapes \\, \$, \n, \t, \r.
# The template is expanded by this script, never evaluated as Perl code.
use strict;
use warnings;
use utf8;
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
    }
    return { status => 'ok', matches => \@matches };
}

sub expand {
    my ($template, $whole, $captures, $groups) = @_;
    my $out = '';
    my %escapes = (n => "\n", t => "\t", r => "\r", '\\' => '\\', '$' => '$', '@' => '@');
    pos($template) = 0;
    while (pos($template) < length $template) {
        if ($template =~ /\G\\(.)/gcs) {
            $out .= exists $escapes{$1} ? $escapes{$1} : $1;
        } elsif ($template =~ /\G\$(?:(\d+)|\{(\d+)\})/gc) {
            my $n = defined $1 ? $1 : $2;
            $out .= $n == 0 ? $whole : ($captures->[$n - 1] // '');
        } elsif ($template =~ /\G\$\+\{(\w+)\}|\G\$\{(\w+)\}/gc) {
            my $name = defined $1 ? $1 : $2;
            $out .= $groups->{$name} // '';
        } elsif ($template =~ /\G\$&/gc) {
            $out .= $whole;
        } elsif ($template =~ /\G(.)/gcs) {
            $out .= $1;
        }
    }
    return $out;
}

sub run_replace {
    my ($request) = @_;
    my $re = compile_pattern(field($request, 'pattern'), field($request, 'flags'));
    my $text = field($request, 'text');
    my $template = field($request, 'replacement');
    my ($bytes, $offset) = text_bytes($text);
    # The result is put together in UTF-8 from the text's own bytes.
    my ($result, $last, @replacements) = ('', 0);
    while ($text =~ /$re/g) {
        my $whole = $&;
        my $end = pos($text);
        my $start = $end - length $whole;
        my ($captures, $groups) = last_groups();
        my $inserted = expand($template, $whole, $captures, $groups);
        my $byte_start = $offset->($start);
        my $byte_end = $offset->($end);
        $result .= substr($bytes, $last, $byte_start - $last) . Encode::encode('UTF-8', $inserted);
        $last = $byte_end;
        push @replacements, [$byte_start, $byte_end, $inserted];
    }
    $result .= substr($bytes, $last);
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
