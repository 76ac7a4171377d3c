# A filter that rot13-decodes the rest of a file, in line and block mode, as
# a code reference and as an object, and one that returns the whole file at
# once.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use RelayTest;

my $program = <<'PERL';
my @words = map { ucfirst } qw(alpha beta gamma);
my %count;
$count{length $_}++ for @words;
sub Zed::line { __LINE__ }
join(',', @words) . '|' . join(',', map { "$_=$count{$_}" } sort keys %count)
    . '|' . Zed::line();
PERL
my $expected = 'Alpha,Beta,Gamma|4=1,5=2|5';

for my $use ('', 'size => 1', 'size => 3', 'size => 7', 'size => 4096',
             'object => 1', 'object => 1, size => 5', 'slurp => 1', 'slurp => 1, size => 10') {
    is(run_file("use Relay::Rot13 $use;\n" . rot13($program)), $expected,
       "rot13 filter ($use) decodes the file, line numbers intact");
}

# A compile error in filtered text is reported at its own line.
my $path = source_file("use Relay::Rot13;\n" . rot13("1;\n\nmy \$x = ;\n"));
ok(!defined(do $path), 'syntax error in filtered text fails the compile');
like($@, qr/syntax error at \Q$path\E line 4\b/, 'error points to the filtered line');

# Text after the filter's line goes through it; text before does not.
is(run_file("my \$before = 'plain';\nuse Relay::Rot13;\n" . rot13("\$before . '-' . 'decoded';\n")),
   'plain-decoded', 'only the text after the use line is filtered');

# Source::Relay::Call exports what it is asked for, and refuses others.
{
    package Only::Read;
    Source::Relay::Call->import('filter_read');
    ::ok(defined &Only::Read::filter_read && !defined &Only::Read::filter_del,
         'import exports only the names asked for');
    ::ok(!eval { Source::Relay::Call->import('real_import'); 1 }, 'unknown name refused');
    ::like($@, qr/^"real_import" is not exported by the Source::Relay::Call module/, 'its message');
}
is(prototype('Source::Relay::Call::filter_read'), ';$', 'filter_read prototype');
is(prototype('Source::Relay::Call::real_import'), '$$$', 'real_import prototype');
is(prototype('Source::Relay::Call::filter_del'), '', 'filter_del prototype');
is(prototype('Source::Relay::Call::unimport'), ';$@', 'unimport prototype');
is($Source::Relay::Call::VERSION, '1.58', 'module version');

done_testing;
