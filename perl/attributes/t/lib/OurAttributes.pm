package OurAttributes;
# Every test here must exercise the build tree's attributes module, never
# the copy that comes with the interpreter: this checks both halves.

use strict;
use warnings;
use Cwd qw(abs_path);
use FindBin;
use Test::More;
use Exporter 'import';

our @EXPORT = qw(our_copy_ok flags_of);

my $lib = abs_path($ENV{PERL_BUILD_LIB} // "$FindBin::Bin/../../../build/perl-lib");

sub our_copy_ok {
    my $pm = $INC{'attributes.pm'};
    ok(defined $pm && abs_path($pm) eq "$lib/attributes.pm", 'attributes.pm comes from the build tree')
        or diag('loaded from ' . ($pm // 'nowhere'));
    open my $maps, '<', '/proc/self/maps' or die "/proc/self/maps: $!";
    my %objects = map { m{(\S+/auto/attributes/attributes\.so)$} ? ($1 => 1) : () } <$maps>;
    is_deeply([keys %objects], ["$lib/auto/attributes/attributes.so"],
              'the only attributes shared object mapped is the build tree\'s');
}

# CvFLAGS of a sub, through the interpreter's own introspection.
sub flags_of {
    require B;
    return B::svref_2object($_[0])->CvFLAGS;
}

1;
