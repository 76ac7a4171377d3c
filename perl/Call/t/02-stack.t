# Several filters on one file, and the ways filtering ends part way: `no`,
# filter_del from inside a filter, filter_del outside any filter.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use RelayTest;

# The filter installed first sees the file's text; the next one its output.
is(run_file(<<'PERL'), 'C', 'stacked filters apply in the order installed');
use Relay::Subst A => 'B';
use Relay::Subst B => 'C';
'A';
PERL
is(run_file(<<'PERL'), 'BB', 'and not in the reverse order');
use Relay::Subst BB => 'CC';
use Relay::Subst AA => 'B' . 'B';
'AA';
PERL

# A rot13 filter under a word filter: the word filter sees decoded text.
is(run_file("use Relay::Rot13;\n" . rot13("use Relay::Subst one => 'two';\n'one';\n")), 'two',
   'a filter installed by filtered text stacks on top');

# `no` ends the filtering; the rest of the file is read as it is.
is(run_file("use Relay::Rot13;\n" . rot13("my \$x = 'hello';\nno Relay::Rot13;\n")
            . "\$x . ' hello';\n"),
   'hello hello', 'no MODULE ends the filtering');
is(run_file("use Relay::Rot13;\n" . rot13("no Relay::Rot13 qw(any args);\n") . "'plain';\n"),
   'plain', 'unimport accepts any arguments');

# filter_del inside a running filter switches it off: the line that saw the
# word and everything after it pass unchanged.
is(run_file(<<'PERL'), 'x:y:STOP:a:x', 'filter_del from inside a filter');
use Relay::Subst a => 'x', stop_at => 'STOP';
my @r = ('a');
push @r, 'y';
push @r, 'STOP';
push @r, 'a';
join ':', @r, $r[0];
PERL

# In a stack, filter_del switches off the filter that calls it, not the top.
is(run_file(<<'PERL'), 'Q:Q:p', 'filter_del in the lower of two filters');
use Relay::Subst p => 'q', stop_at => 'STOP';
use Relay::Subst q => 'Q';
my @r = ('p');
push @r, 'q'; # STOP
push @r, 'p';
join ':', @r;
PERL
is(run_file(<<'PERL'), 'Q:q:q', 'filter_del in the upper of two filters');
use Relay::Subst p => 'q';
use Relay::Subst q => 'Q', stop_at => 'STOP';
my @r = ('p');
push @r, 'p'; # STOP
push @r, 'p';
join ':', @r;
PERL

# Outside a running filter, filter_del switches off the filter at the head
# of the chain (the last one installed).
is(run_file("use Relay::Rot13;\n" . rot13("my \$x = 'q';\nBEGIN { Source::Relay::Call::filter_del() }\n")
            . "\$x . 'q';\n"),
   'qq', 'filter_del at compile time switches off the head of the chain');

# A filter that removes itself (unimport) while it runs: the text of that
# call is kept, the rest of the file is read as it is.
{
    no strict 'refs';
    local *{'SelfRemoving::import'} = sub {
        Source::Relay::Call::filter_add(sub {
            my $status = Source::Relay::Call::filter_read();
            if (s/REMOVE/'removed'/) {
                Source::Relay::Call::unimport();
                $_ .= "push \@main::r, 'added';\n";
            }
            s/x/X/g;
            return $status;
        });
    };
    local @main::r;
    run_file("BEGIN { SelfRemoving->import }\npush \@main::r, 'x';\npush \@main::r, REMOVE;\n"
             . "push \@main::r, 'x';\n");
    is("@main::r", 'X removed added x', 'unimport from inside the running filter');
}

# With no compilation in progress, filter_del and unimport do nothing.
Source::Relay::Call::filter_del();
Source::Relay::Call::unimport();
pass('filter_del and unimport at run time do nothing');

done_testing;
