# The three Perl modules as one distribution, for the usual
#   perl Makefile.PL && make && make test && make install
# (INSTALL_BASE=, PREFIX=, INSTALLDIRS= and DESTDIR= as with any
# distribution).  Each module is a hand-written C++ XSUB file compiled and
# linked here with the flags this perl was built with; MakeMaker itself
# links one XS extension per Makefile, so the three shared objects have
# rules of their own below and go into blib/arch like any other.
use 5.036;
use strict;
use warnings;
use ExtUtils::MakeMaker;

# Package, folder, C++ source (in that folder), .pm file under its lib/.
my @modules = (
    ['Source::Relay::Call',    'Call',        'Call.cpp',        'Source/Relay/Call.pm'],
    ['attributes',             'attributes',  'attributes.cpp',  'attributes.pm'],
    ['Tie::Hash::MatchGroups', 'MatchGroups', 'MatchGroups.cpp', 'Tie/Hash/MatchGroups.pm'],
);

my (%pm, %man);
for my $m (@modules) {
    my ($package, $dir, undef, $pm) = @$m;
    $pm{"$dir/lib/$pm"} = "\$(INST_LIB)/$pm";
    $man{"$dir/lib/$pm"} = "\$(INST_MAN3DIR)/$package.\$(MAN3EXT)";
}

WriteMakefile(
    NAME               => 'graphkit',
    DISTNAME           => 'graphkit',
    VERSION            => '1.0.0',
    ABSTRACT           => 'Source filters, attributes and a named-capture tied hash, in C++',
    AUTHOR             => 'graphkit developers',
    LICENSE            => 'unknown',
    MIN_PERL_VERSION   => '5.036',
    CONFIGURE_REQUIRES => {'ExtUtils::MakeMaker' => '6.64'},
    PREREQ_PM          => {'Carp' => 0, 'Scalar::Util' => 0, 'XSLoader' => 0},
    TEST_REQUIRES      => {'Test::More' => '0.88', 'File::Temp' => 0, 'FindBin' => 0, 'Cwd' => 0},
    META_MERGE         => {
        'meta-spec' => {version => 2},
        prereqs     => {test => {recommends => {'Test::LeakTrace' => 0}}},
        provides    => {map {
            my ($package, $dir, undef, $pm) = @$_;
            ($package => {file => "$dir/lib/$pm", version => MM->parse_version("$dir/lib/$pm")})
        } @modules},
        no_index    => {directory => [map { "$_->[1]/t" } @modules]},
    },
    PM        => \%pm,
    MAN3PODS  => \%man,
    XS        => {},
    C         => [],
    H         => [],
    test      => {TESTS => join(' ', map { "$_->[1]/t/*.t" } @modules)},
    clean     => {FILES => join(' ', map { "$_->[1]/*\$(OBJ_EXT)" } @modules)},
);

package MY;

# Compiler and flags for the C++ sources: a C++20 compiler ($CXX, else c++)
# with the compile flags of this perl (MakeMaker writes them only for the
# XS it builds itself); WERROR=-Werror turns warnings into errors, as the
# project's own build does.  perl's headers are system headers: their own
# warnings are not ours.
sub postamble {
    my ($self) = @_;
    require Config;
    my @rules = (
        'CXX = ' . ($ENV{CXX} // 'c++'),
        'CCFLAGS = ' . ($self->{CCFLAGS} // $Config::Config{ccflags}),
        'OPTIMIZE = ' . ($self->{OPTIMIZE} // $Config::Config{optimize}),
        'CXXSTD = -std=c++20',
        'WARNINGS = -Wall -Wextra',
        'WERROR =',
        'CXXCOMPILE = $(CXX) -c $(CXXSTD) $(WARNINGS) $(WERROR) $(CCFLAGS) $(OPTIMIZE) $(CCCDLFLAGS) -isystem "$(PERL_INC)"',
    );
    my @targets;
    for my $m (@modules) {
        my ($package, $dir, $source, $pm) = @$m;
        (my $last = $package) =~ s/.*:://;
        (my $auto = $package) =~ s{::}{/}g;
        my $version = MM->parse_version("$dir/lib/$pm");
        (my $object = $source) =~ s/\.cpp\z/\$(OBJ_EXT)/;
        my $target = "\$(INST_ARCHLIB)/auto/$auto/$last.\$(DLEXT)";
        push @targets, $target;
        # The version compiled in must be the package's $VERSION, or loading dies.
        push @rules, <<"RULE";
$dir/$object : $dir/$source \$(FIRST_MAKEFILE)
	\$(CXXCOMPILE) -DVERSION=\\"$version\\" -DXS_VERSION=\\"$version\\" -o \$@ $dir/$source

$target : $dir/$object
	\$(NOECHO) \$(MKPATH) \$(INST_ARCHLIB)/auto/$auto
	\$(CXX) \$(LDDLFLAGS) -o \$@ $dir/$object
	\$(CHMOD) \$(PERM_RWX) \$@
RULE
    }
    push @rules, "pure_all :: @targets\n\t\$(NOECHO) \$(NOOP)\n";
    return join "\n", @rules;
}
