import pytest

import cbprobe
from consumer import HAS_AVX512, NO_AVX512

BUILD_PARAMS = [pytest.param("avx512", marks=pytest.mark.skipif(not HAS_AVX512, reason=NO_AVX512)), "plain"]


@pytest.fixture(params=BUILD_PARAMS)
def build(request):
    return request.param


@pytest.fixture(params=cbprobe.MODULES)
def mod(request, build):
    """Every module in every build this processor can run."""
    return cbprobe.load(request.param, build)
