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

# The templates of the table, written as Perl's replacement side.
my %perl_replace = (
    '-'      => sub { '-' },
    '<$&>'   => sub { "<$&>" },
    '[$1]'   => sub { no warnings 'uninitialized'; "[$1]" },
    ''       => sub { '' },
);

sub expected {
    my ($kind, $pattern, $flags, $text, $template) = @_;
    my $mods = join '', grep { /^[imsx]$/ } split //, $flags;
    my $re = eval { $mods eq '' ? qr/$pattern/u : qr/(?$mods)$pattern/u };
    return 'error' unless defined $re;
    if ($kind eq 'replace') {
        my $copy = $text;
        my $code = $perl_replace{$template};
        $copy =~ s/$re/$code->()/ge;
        return $copy;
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
