<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Klemmora version</title>
</head>
<body>
<p>Current Version is v1.5.1</p>
</body>
</html>
