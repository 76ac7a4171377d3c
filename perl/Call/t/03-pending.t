# How pending text is handed on: a filter (Relay::Fixed) returns one text at
# once, and a filter stacked on it (Relay::Recorder) logs each read.
use strict;
use warnings;
no warnings 'once';
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use RelayTest;

sub fixed_then_recorded {
    my ($recorder_args, $text, $end) = @_;
    @Relay::Recorder::log = ();
    $Relay::Fixed::calls = 0;
    my $fixed = "use Relay::Recorder $recorder_args;\n" . $text;
    my $path = source_file('use Relay::Fixed ' . join(', ', map { defined ? "q\0$_\0" : () } $fixed, $end)
                           . ";\nnever compiled;\n");
    do $path;
    return [@Relay::Recorder::log];
}

# Line mode: one line (with its newline) per read, the unterminated last
# line on its own; the fixed filter is called again only for the last one.
is_deeply(fixed_then_recorded('', "\$main::x = 1;\n\$main::y = 2;\n\$main::z = 3;"),
          [["\$main::x = 1;\n", 14, 1], ["\$main::y = 2;\n", 14, 1], ["\$main::z = 3;", 13, 2],
           ['', 0, 2]],
          'line mode hands out lines, the last one without a newline');
is("$main::x$main::y$main::z", '123', 'and the parser compiled all three');

# Block mode: at most SIZE bytes per read; more text is asked for only once
# the pending text is used up.
is_deeply(fixed_then_recorded('size => 4', '$main::v=123456;'),
          [['$mai', 4, 1], ['n::v', 4, 1], ['=123', 4, 1], ['456;', 4, 1], ['', 0, 2]],
          'block mode with an exact multiple');
is($main::v, 123456, 'compiled');
is_deeply(fixed_then_recorded('size => 4', '$main::w=1;'),
          [['$mai', 4, 1], ['n::w', 4, 1], ['=1;', 3, 1], ['', 0, 2]],
          'block mode with a short last block');
is_deeply(fixed_then_recorded('size => 100', "\$main::u = 7;\n\$main::t = 8;\n"),
          [["\$main::u = 7;\n\$main::t = 8;\n", 28, 1], ['', 0, 2]],
          'a block larger than the pending text takes all of it');
is("$main::u$main::t", '78', 'compiled');

# A negative status reaches the filter above unchanged, even with text
# already collected for the line, and ends the input.
is_deeply(fixed_then_recorded('', "\$main::s = 5;\nhalf a line", -3),
          [["\$main::s = 5;\n", 14, 1], ['half a line', -3, 2]],
          'negative status returned as it is');
is($main::s, 5, 'text before the error was compiled');

# Text left in $_ with status 0 is dropped.
is_deeply(fixed_then_recorded('', ''), [['', 0, 2]], 'empty text ends the input');

# A string buffer: bytes that are not valid text pass untouched.
my $bytes = join '', map { chr } 0x80 .. 0xff;
fixed_then_recorded('size => 64', "\$main::bin = q\1$bytes\1;");
is($main::bin, $bytes, 'bytes pass through unchanged');

done_testing;
