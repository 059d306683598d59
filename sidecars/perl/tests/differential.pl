#!/usr/bin/perl
# The Perl engine against Perl's own m//g and s///g, over the shared case
# table. Usage: differential.pl PROGRAM CASES.json
use strict;
use warnings;
use Encode ();
use JSON::PP ();
use IPC::Open2 ();

my ($program, $cases_path) = @ARGV;
my $json = JSON::PP->new->utf8(1)->canonical(1);
open my $fh, '<:raw', $cases_path or die "$cases_path: $!";
my $table = $json->decode(do { local $/; <$fh> });

# Templates in Perl's own replacement syntax, beyond the shared table's:
# case changes and how they nest, the text around the match, the string
# escapes, and the forms Perl refuses. Each runs on these patterns and texts.
my @template_patterns = ('(?<w>\w)(\w*)', '(l+)|(o)', 'x*');
my @template_texts = ('hello wORLD', "\x{c9}COLE \x{e9}t\x{e9} stra\x{df}e", 'a.b', '');
my @templates = (
    '\u$1', '\U$1\E!', '\L$1$2\E', '\l$1', '\u\L$1$2 X\E.', '\L\u$2$1', '\U\l$1$2', '[$`|$\']',
    '[$&]', '\x{263A}', '\x41\x{e9}\x4', '\N{U+263A}\N{WHITE SMILING FACE}', '\Ua\Qb.\Lc.\Ed.\Ee.',
    '\Uab\ucd\Eef', '\Qa.b$&\E.', '\F$&', '\1-\2', '\101\012\0', '${1}0$10', '\t\$\\\\\@x', '\cA\c?',
    '$+', 'x\U\Ea', '\Ub\l\Ea', '\u\lXYZ', '\l\uxyz', '$+{w}', '\Ux\E\E\Ey', '\q\w\E',
    '${', 'x${1', 'a$', '\Ua\u\Lb', '\U\Lb', '\x{263A', '\N{NO SUCH CHARACTER NAME}',
);

# Perl's own s///g with the template written into its replacement side.
sub perl_substitute {
    my ($re, $text, $template) = @_;
    my ($delimiter) = grep { index($template, $_) < 0 } ('/', '!', '|', '~', ',', '#', '%');
    my $copy = $text;
    my $ok = eval "use utf8; use feature qw(fc unicode_strings); no warnings;
                   \$copy =~ s${delimiter}\$re${delimiter}$template${delimiter}g; 1";
    return $ok ? $copy : 'error';
}

sub expected {
    my ($kind, $pattern, $flags, $text, $template) = @_;
    my $mods = join '', grep { /^[imsx]$/ } split //, $flags;
    my $re = eval { $mods eq '' ? qr/$pattern/u : qr/(?$mods)$pattern/u };
    return 'error' unless defined $re;
    if ($kind eq 'replace') {
        return perl_substitute($re, $text, $template);
    }
    my @out;
    while ($text =~ /$re/g) {
        my @caps = map { defined $-[$_] ? substr($text, $-[$_], $+[$_] - $-[$_]) : undef } 1 .. $#+;
        my %groups = map { defined $+{$_} ? ($_ => $+{$_}) : () } keys %+;
        push @out, [substr($text, $-[0], $+[0] - $-[0]),
                    length(Encode::encode('UTF-8', substr($text, 0, $-[0]))), \@caps, \%groups];
    }
    return \@out;
}

my @cases;
for my $pattern (@{ $table->{patterns} }) {
    for my $text (@{ $table->{texts} }) {
        push @cases, ['test', $pattern, $_, $text, undef] for @{ $table->{flags} };
        push @cases, ['replace', $pattern, '', $text, $_] for @{ $table->{replacements}{perl} };
    }
}
for my $pattern (@template_patterns) {
    for my $text (@template_texts) {
        push @cases, ['replace', $pattern, '', $text, $_] for @templates;
    }
}

my $pid = IPC::Open2::open2(my $out, my $in, $program);
binmode $in, ':raw';
binmode $out, ':raw';
my $failures = 0;
for my $case (@cases) {
    my ($kind, $pattern, $flags, $text, $template) = @$case;
    my %request = (op => $kind, pattern => $pattern, flags => $flags, text => $text);
    $request{replacement} = $template if defined $template;
    print $in $json->encode(\%request), "\n";
    $in->flush;
    my $line = <$out>;
    my $reply = $json->decode($line);
    my $got = $reply->{status} eq 'error' ? 'error'
            : $kind eq 'replace' ? $reply->{result}
            : [map { [$_->{match}, $_->{index}, $_->{captures}, $_->{groups}] } @{ $reply->{matches} }];
    my $want = expected(@$case);
    if ($json->encode([$got]) ne $json->encode([$want])) {
        $failures++;
        print 'FAIL ', $json->encode($case), "\n  want ", $json->encode([$want]), "\n  got  ", $json->encode([$got]), "\n";
    }
}
close $in;
waitpid $pid, 0;
printf "%d passed, %d failed\n", scalar(@cases) - $failures, $failures;
exit($failures ? 1 : 0);
